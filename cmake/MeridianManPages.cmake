# The man pages, made at build time by packaging/make-man-page.sh from each program's own --help
# (help2man), so a changed option shows in its page with the next build; packaging/man/ holds
# the sections no help holds (ENVIRONMENT, FILES, EXAMPLES). The guarded programs' pages are
# links to their plain program's page: their help is the same.
# Sets MERIDIAN_MAN_PAGES, the files to install into man1/.
find_program(MERIDIAN_HELP2MAN help2man REQUIRED)

set(man_dir ${PROJECT_BINARY_DIR}/man)
file(MAKE_DIRECTORY ${man_dir})
set(man_script ${PROJECT_SOURCE_DIR}/packaging/make-man-page.sh)
set(MERIDIAN_MAN_PAGES)

# meridian_man_page(<program> <summary> [extra arguments of make-man-page.sh...])
function(meridian_man_page program summary)
  set(page ${man_dir}/${program}.1.gz)
  set(sections ${PROJECT_SOURCE_DIR}/packaging/man/${program}.h2m)
  add_custom_command(OUTPUT ${page}
    COMMAND bash ${man_script} $<TARGET_FILE:${program}> ${program} ${PROJECT_VERSION}
            ${summary} ${page} --sections ${sections} ${ARGN}
    DEPENDS ${program} ${man_script} ${sections}
    COMMENT "Man page ${program}.1 from ${program} --help"
    VERBATIM)
  set(MERIDIAN_MAN_PAGES ${MERIDIAN_MAN_PAGES} ${page} PARENT_SCOPE)
endfunction()

meridian_man_page(meridian "validate and benchmark the StrCopy candidates in a window"
  --see-also "meridian_cli meridian_report"
  --note "meridian_guarded is the same program with the guarded memory manager, which reports a write behind the end of a block when the block is released.")
meridian_man_page(meridian_cli "validate, check and benchmark StrCopy routines from scripts"
  --subcommands
  --see-also "meridian meridian_report"
  --note "meridian_cli_guarded is the same program with the guarded memory manager.")
meridian_man_page(meridian_report "tables and charts of Meridian's results of many machines"
  --see-also "meridian meridian_cli")
add_custom_target(man_pages ALL DEPENDS ${MERIDIAN_MAN_PAGES})

foreach(pair meridian_guarded:meridian meridian_cli_guarded:meridian_cli)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 link)
  list(GET pair 1 target)
  file(CREATE_LINK ${target}.1.gz ${man_dir}/${link}.1.gz SYMBOLIC)
  list(APPEND MERIDIAN_MAN_PAGES ${man_dir}/${link}.1.gz)
endforeach()
