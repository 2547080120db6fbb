// The window after start-up, the selection list, the report pane's Clear and Save, and the
// default display of exceptions.
#include "tests/app/QtTestMain.h"

#include "app/ExceptionDisplay.h"
#include "app/RadioGroup.h"
#include "platform/ProgramFile.h"

#include "candidates/Catalogue.h"
#include "sysinfo/SystemInfoUnit.h"
#include "sysinfo/TarnwickCPUID.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTextOption>
#include <QToolButton>

namespace {

// Serves as a marker: it copies nothing and differs from the catalogue routines the tests expect,
// so finding it still in StrCopyFunction after an action shows that the action selected nothing.
STRCOPY_ROUTINE NotACandidate(char* Dest, const char*) {
    return Dest;
}

// Counts the WM_POSTPROCESSING events that reach a window.
class TPostCounter : public QObject {
public:
    // Grows by one per matching event and is never reset, so a count is tied to one counter
    // object.
    int Count = 0;
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == WM_POSTPROCESSING)
            ++Count;
        // False lets the event go on to the window; true would swallow it, and the window would
        // behave differently under the test.
        return false;
    }
};

// An object whose event handler throws, for the application's own catch.
class TThrowingObject : public QObject {
public:
    // Only QEvent::User throws. Other events take the normal path, so the object can be created
    // and destroyed like any QObject.
    bool event(QEvent* Event) override {
        if (Event->type() == QEvent::User)
            throw std::runtime_error("Thrown from an event handler");
        return QObject::event(Event);
    }
};

} // namespace

// Qt Test runs each private slot as one test. A QCOMPARE or QVERIFY that fails returns from its
// slot at once, so later lines may rely on earlier checks. StrCopyFunction is shared by all slots
// and outlives their forms, which is why tests that look at it first put it into a known state, by
// building a form or by assigning the marker.
class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void titleIsCompletedWithItsBlanksAndFields() {
        // The log is declared before the form, so it is destroyed after it and outlives the hooks
        // that report to it.
        THookLog log;
        auto form = MakeQuickForm(log);
        QCOMPARE(form->windowTitle(),
                 QStringLiteral("StrCopy Bencmark & Validation Tool for Tarnwick  Version 3.8.0   "
                                "(GCC12.2.0 with R- Q- O+) (Blended_SSE2 : Intel MMX SSE SSE2)"));
    }

    // Takes the texts of the machine at hand, so no literal title can be expected. The title is
    // split into its fields, and each field is compared with the function that supplies it.
    void theMachinesTextsFillTitleAndFileNames() {
        TMainForm form(SystemEnvironmentTexts(), {});
        // Both ends are anchored, so text before or after the title fails too. The title in the
        // test above would give the groups 3.8.0, GCC12.2.0, "R- Q- O+", Blended_SSE2 and "Intel
        // MMX SSE SSE2".
        const QRegularExpression shape(
            QStringLiteral("^StrCopy Bencmark & Validation Tool for Tarnwick  Version "
                           "(\\d+\\.\\d+\\.\\d+)   \\((.+) with (R[-+] Q[-+] O[-+])\\) "
                           "\\((.+) : (.+)\\)$"));
        const auto match = shape.match(form.windowTitle());
        // Without a match the captured groups would all be empty, so the slot stops here and
        // prints the title it got.
        QVERIFY2(match.hasMatch(), qPrintable(form.windowTitle()));
        QCOMPARE(match.captured(1).toStdString(), GetFormattedVersion());
        QCOMPARE(match.captured(2).toStdString(), SystemInfoCompiler());
        QCOMPARE(match.captured(3).toStdString(), SystemInfoCompilerSettings());
        QCOMPARE(match.captured(4).toStdString(), std::string(TarnwickTargetStr[TarnwickTarget]));
        QCOMPARE(match.captured(5).toStdString(), SystemInfoCPUDetails());
        // An empty tag would pass the next comparison unnoticed, because both sides would then end
        // in "_Validation_.txt".
        QVERIFY(!CpuString().empty());
        QCOMPARE(form.ValidationFileName(),
                 "StrCopy_" + GetFormattedVersion() + "_Validation_" + CpuString() + ".txt");
    }

    void boxesAndPaneAreEmptyAfterStartUp() {
        THookLog log;
        auto form = MakeQuickForm(log);
        TMainFormControls& controls = TestControls(*form);
        // Only direct children are wanted: a line edit nested inside another control must not
        // count as a result box.
        const auto boxes = form->findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(boxes.size(), 12);
        for (QLineEdit* box : boxes) {
            QVERIFY2(box->text().isEmpty(), qPrintable(box->objectName()));
            QVERIFY(box->isReadOnly());
        }
        // The pane is checked twice, as the stored lines and as the text on display, because the
        // two could differ.
        QCOMPARE(form->PaneLines().Count(), 0);
        QCOMPARE(controls.ReportRichEdit->ShownText(), QString());
        QVERIFY(form->ResultList().empty());
    }

    void selectionListHoldsTheCatalogueWithEntry0Selected() {
        // Set before the form exists, so the last check proves that building the form selects
        // entry 0 and that StrCopy was not just left from an earlier test.
        StrCopyFunction = &NotACandidate;
        THookLog log;
        auto form = MakeQuickForm(log);
        TMainFormControls& controls = TestControls(*form);
        TRadioGroup* group = controls.FunctionSelectionRadioGroup;
        QCOMPARE(group->title(), QStringLiteral("Function Selection"));
        QCOMPARE(group->ItemCount(), 75);
        // Every fixed entry must stand in the list at its own Index, so reordering the list breaks
        // this even when all names are present.
        for (const TFixedEntry& entry : FixedEntries())
            QCOMPARE(group->ItemText(entry.Index), QString::fromLatin1(entry.Name));
        // The index and the button's checked state are separate facts, and both must point to
        // entry 0.
        QCOMPARE(group->ItemIndex(), 0);
        QVERIFY(group->ItemButton(0)->isChecked());
        QVERIFY(StrCopyFunction == &StrCopy);
    }

    void settingTheSelectedIndexAgainRunsNothing() {
        THookLog log;
        auto form = MakeQuickForm(log);
        TMainFormControls& controls = TestControls(*form);
        TRadioGroup* group = controls.FunctionSelectionRadioGroup;
        // Building the form has already selected entry 0. With the marker in place, setting 0
        // again must leave it there; a selection that ran would put StrCopy back.
        StrCopyFunction = &NotACandidate;
        group->SetItemIndex(0);
        QVERIFY(StrCopyFunction == &NotACandidate);

        // Indices count from 0, so this is the last entry of the catalogue.
        const int other = CatalogueCount - 1;
        group->SetItemIndex(other);
        QVERIFY(StrCopyFunction == CatalogueEntry(other).Routine);
        StrCopyFunction = &NotACandidate;
        // The same check away from 0: the first call selected this entry, the second finds it
        // selected and must do nothing.
        group->SetItemIndex(other);
        QVERIFY(StrCopyFunction == &NotACandidate);
        // A real change of index still runs the selection, so the marker gives way to StrCopy.
        group->SetItemIndex(0);
        QVERIFY(StrCopyFunction == &StrCopy);
    }

    void aPersonsPickSelectsAndAPickOfTheSameEntryDoesNot() {
        THookLog log;
        auto form = MakeQuickForm(log);
        TMainFormControls& controls = TestControls(*form);
        form->show();
        // Waits until the window system has shown the window, so the clicks reach a visible form.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        TRadioGroup* group = controls.FunctionSelectionRadioGroup;
        const int other = CatalogueCount - 1;
        QRadioButton* button = group->ItemButton(other);
        // click() takes the route of a person's pick, through the button's signals, where the test
        // above calls SetItemIndex directly.
        button->click();
        QCOMPARE(group->ItemIndex(), other);
        QVERIFY(StrCopyFunction == CatalogueEntry(other).Routine);
        StrCopyFunction = &NotACandidate;
        // Qt emits clicked() for a radio button that is already checked as well, so the group
        // itself has to notice that the index did not change.
        button->click();
        QVERIFY(StrCopyFunction == &NotACandidate);
        group->ItemButton(0)->click();
        QVERIFY(StrCopyFunction == &StrCopy);
    }

    void noSelectionRaisesInvalidFunctionNumberAndKeepsTheRoutine() {
        THookLog log;
        auto form = MakeQuickForm(log);
        TMainFormControls& controls = TestControls(*form);
        try {
            // An index of -1 means that no item is selected, so there is no catalogue entry to
            // take a routine from.
            controls.FunctionSelectionRadioGroup->SetItemIndex(-1);
            // Reached only when the call above returns normally; QFAIL then records the failure
            // and leaves the slot.
            QFAIL("no exception");
        } catch (const EInvalidFunctionNumber& e) {
            QCOMPARE(std::string(e.what()), std::string("Invalid function number"));
        }
        // StrCopy was selected when the form was built. The failed call must throw before it
        // touches the routine.
        QVERIFY(StrCopyFunction == &StrCopy);
    }

    void fileNamesCarryChallengeVersionAndCpuTag() {
        THookLog log;
        auto form = MakeQuickForm(log);
        // The three names differ in one word only. The form's fixed texts supply the version 3.8.0
        // and the tag Blended_SSE2_Intel_F6_M15, so the names are the same on every machine that
        // runs the test.
        QCOMPARE(form->ValidationFileName(),
                 std::string("StrCopy_3.8.0_Validation_Blended_SSE2_Intel_F6_M15.txt"));
        QCOMPARE(form->BenchmarkFileName(),
                 std::string("StrCopy_3.8.0_Benchmark_Blended_SSE2_Intel_F6_M15.txt"));
        QCOMPARE(form->ResultsFileName(),
                 std::string("StrCopy_3.8.0_Results_Blended_SSE2_Intel_F6_M15.txt"));
    }

    void postProcessingIsPostedOnlyWithArguments() {
        // Each pair holds the arguments and the number of events they should cause. "whatever" is
        // no switch, yet it still gives one event: what counts is that there are arguments, not
        // what they mean.
        for (const auto& [arguments, expected] :
             {std::pair{std::vector<std::string>{}, 0},
              std::pair{std::vector<std::string>{"whatever"}, 1}}) {
            THookLog log;
            auto form = MakeQuickForm(log, arguments);
            TPostCounter counter;
            // The filter can be installed after the form is built because the event is posted, not
            // sent: it waits in the queue until the next line. An event sent directly from the
            // constructor would be missed.
            form->installEventFilter(&counter);
            // Delivers the waiting events of this form alone, without running an event loop.
            QCoreApplication::sendPostedEvents(form.get());
            QCOMPARE(counter.Count, expected);
            // Handling the event for an argument that is no switch must not end the program.
            QCOMPARE(log.ProgramEnds, 0);
        }
    }

    void showingSetsFiveTabStopsInPoints() {
        THookLog log;
        auto form = MakeQuickForm(log);
        TMainFormControls& controls = TestControls(*form);
        form->show();
        // A point is 1/72 inch and tab positions are in pixels. At 96 dots per inch the factor is
        // 1.333, so the tab at 120 points lies at 160 pixels.
        const double pixelsPerPoint = controls.ReportRichEdit->logicalDpiX() / 72.0;
        const auto tabs = controls.ReportRichEdit->document()->defaultTextOption().tabs();
        // Checked before the loop, which reads the indices 0 to 4 without a test of its own.
        QCOMPARE(tabs.size(), 5);
        const double points[] = {120, 150, 190, 230, 280};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(tabs[i].position, points[i] * pixelsPerPoint);
    }

    void clearEmptiesThePaneAndLeavesTheBoxes() {
        THookLog log;
        auto form = MakeQuickForm(log);
        TMainFormControls& controls = TestControls(*form);
        // Each click adds one line to the pane and fills the boxes, so two clicks make the two
        // lines expected below.
        controls.BenchmarkButton->click();
        controls.BenchmarkButton->click();
        QCOMPARE(form->PaneLines().Count(), 2);
        QVERIFY(!controls.ResultBoxEdit(&TResultBoxes::FunctionNameEdit)->text().isEmpty());
        // Read before Clear, so the test can tell that the box keeps its value without knowing
        // which value the run gave.
        const QString bench1 = controls.ResultBoxEdit(&TResultBoxes::Bench1Edit)->text();
        controls.ClearButton->click();
        QCOMPARE(form->PaneLines().Count(), 0);
        QCOMPARE(controls.ReportRichEdit->ShownText(), QString());
        QCOMPARE(controls.ResultBoxEdit(&TResultBoxes::Bench1Edit)->text(), bench1);
        QCOMPARE(controls.ResultBoxEdit(&TResultBoxes::FunctionNameEdit)->text(),
                 QStringLiteral("StrCopy_RTL_IA32"));
    }

    void validateOnEntry0PassesWithTheRealSuite() {
        // Built directly and not through MakeQuickForm, so there is no hook log and the click runs
        // the form's own validation.
        TMainForm form(FixedTexts(), {});
        TMainFormControls& controls = TestControls(form);
        controls.ValidateButton->click();
        // A line has three fields with tabs between them: name, alignment digit and verdict. With
        // the digit 0 it reads "StrCopy_RTL_IA32", "0", "Passed".
        QCOMPARE(form.PaneLines().Lines(),
                 std::vector<std::string>{std::string("StrCopy_RTL_IA32\t") +
                                          AlignmentDigit(&StrCopy) + "\tPassed"});
#if !MERIDIAN_GUARDED_BUILD
        // The digit is fixed only in the build with the plain memory manager; a guarded build is
        // held to whatever AlignmentDigit returns.
        QCOMPARE(AlignmentDigit(&StrCopy), '0');
#endif
        // The single line is shown without a line break after it.
        QCOMPARE(controls.ReportRichEdit->ShownText(),
                 QString::fromStdString(form.PaneLines().Get(0)));
    }

    void saveProposesTheResultsFileInTheProgramFolder() {
        TWorkingDirectory cwd;
        THookLog log;
        auto form = MakeQuickForm(log);
        TMainFormControls& controls = TestControls(*form);
        form->PaneLines().Add("one\t1");
        // Holds copies of what the dialog showed. The hook only borrows the dialog, and the checks
        // run after both clicks are over.
        struct TSeen {
            QStringList Filters, Shown;
            QString Folder, Proposed;
            bool SaveMode, ConfirmsOverwrite;
        };
        std::vector<TSeen> seen;
        // The filter list a person sees: the dialog's file type box.
        auto shownFilters = [](QFileDialog& Dialog) {
            QStringList shown;
            // Looks the box up by the object name it has in Qt's own dialog. If there is none, the
            // list stays empty and the comparison of Shown fails.
            if (const auto* types = Dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
                for (int i = 0; i < types->count(); ++i)
                    shown.push_back(types->itemText(i));
            return shown;
        };
        // Takes the place of running the dialog, which would wait for a person. The return value
        // is the answer: true accepts the selected file, false cancels.
        form->Hooks.ExecuteSaveDialog = [&](QFileDialog& Dialog) {
            // value(0) gives an empty string when nothing is selected, so a dialog without a
            // proposal fails a comparison instead of reading past the list.
            seen.push_back({Dialog.nameFilters(), shownFilters(Dialog),
                            Dialog.directory().absolutePath(),
                            QFileInfo(Dialog.selectedFiles().value(0)).fileName(),
                            Dialog.acceptMode() == QFileDialog::AcceptSave,
                            !Dialog.testOption(QFileDialog::DontConfirmOverwrite)});
            // Leaves another name behind in the cancelled dialog. The second click must propose
            // the results file again and not this one.
            Dialog.selectFile(QStringLiteral("somewhere_else.txt"));
            return false; // cancelled
        };
        controls.SaveSpeedButton->click();
        controls.SaveSpeedButton->click();
        QCOMPARE(seen.size(), std::size_t(2));
        for (const TSeen& dialog : seen) {
            // One filter: Qt takes its pattern *.TXT from the last parentheses, and the person
            // sees the description alone.
            QCOMPARE(dialog.Filters, QStringList{QStringLiteral("Text files (*.txt) (*.TXT)")});
            QCOMPARE(dialog.Shown, QStringList{QStringLiteral("Text files (*.txt)")});
            QCOMPARE(dialog.Folder, QString::fromStdString(ProgramFolder()));
            QCOMPARE(dialog.Proposed, QString::fromStdString(form->ResultsFileName()));
            QVERIFY(dialog.SaveMode);
            // Qt asks before overwriting unless this option is set, so the flag is stored negated.
            QVERIFY(dialog.ConfirmsOverwrite);
        }
        // Two cancelled saves must leave no file in the working directory.
        QVERIFY(QDir(QString::fromStdString(cwd.Path(""))).entryList(QDir::Files).isEmpty());
    }

    void saveWritesThePaneWithCrLf() {
        TWorkingDirectory cwd;
        THookLog log;
        auto form = MakeQuickForm(log);
        TMainFormControls& controls = TestControls(*form);
        const std::string target = cwd.Path("saved.TXT");
        // The target exists already. The comparison of the whole file below fails if the old text
        // is kept or added to.
        WriteFileBytes(target, "old content that goes\r\n");
        // The empty line in the middle must survive as a bare CR LF, which gives the double line
        // break in the expected text.
        for (const char* line : {"StrCopy_RTL_IA32\t0\tPassed", "", "Spread [%] :  1.5"})
            form->PaneLines().Add(line);
        form->Hooks.ExecuteSaveDialog = [&](QFileDialog& Dialog) {
            Dialog.selectFile(QString::fromStdString(target));
            return true;
        };
        controls.SaveSpeedButton->click();
        // Compared as bytes, since the line endings are the point: every line ends in CR LF, the
        // last one too.
        QCOMPARE(FileBytes(target),
                 std::string("StrCopy_RTL_IA32\t0\tPassed\r\n\r\nSpread [%] :  1.5\r\n"));
    }

    void aSaveThatCannotBeWrittenIsShownAndChangesNothing() {
        TWorkingDirectory cwd;
        THookLog log;
        auto form = MakeQuickForm(log);
        TMainFormControls& controls = TestControls(*form);
        form->PaneLines().Add("kept\t1");
        // A plain file stands where the target path needs a folder. Opening the target then fails
        // for any user, root included, which missing write permission would not ensure.
        WriteFileBytes(cwd.Path("plain_file"), "x");
        const std::string target = cwd.Path("plain_file/report.txt");
        form->Hooks.ExecuteSaveDialog = [&](QFileDialog& Dialog) {
            Dialog.selectFile(QString::fromStdString(target));
            return true;
        };
        // Must exist before the click, since it collects the messages shown while it lives.
        TShownExceptions shown;
        controls.SaveSpeedButton->click();
        QCOMPARE(shown.Messages().size(), std::size_t(1));
        // The message has to name the file, so the person knows which save failed.
        QVERIFY2(shown.Messages()[0].find("plain_file/report.txt") != std::string::npos,
                 shown.Messages()[0].c_str());
        // The failed save must cost nothing: the pane keeps its line, and the file in the way
        // keeps its one byte.
        QCOMPARE(form->PaneLines().Lines(), std::vector<std::string>{"kept\t1"});
        QCOMPARE(FileBytes(cwd.Path("plain_file")), std::string("x"));
    }

    void anExceptionLeavingAnEventHandlerIsShownAndTheProgramGoesOn() {
        TShownExceptions shown;
        TThrowingObject object;
        // The queue takes ownership of a posted event and deletes it, so the event comes from new
        // and is not deleted here.
        QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
        // Delivery passes through the application object, whose catch has to stop the exception;
        // otherwise it would leave this call and the test.
        QCoreApplication::sendPostedEvents(&object);
        QCOMPARE(shown.Messages(), std::vector<std::string>{"Thrown from an event handler"});
        // The display text gets a period when the message lacks one, keeps an existing one, and
        // stays empty for an empty message. The collected message above has no period, so it is
        // the text before this step.
        QCOMPARE(ExceptionDisplayText("Invalid function number"),
                 std::string("Invalid function number."));
        QCOMPARE(ExceptionDisplayText("Ends in a period."), std::string("Ends in a period."));
        QCOMPARE(ExceptionDisplayText(""), std::string());
    }

    void controlsStandAtTheirDesignedPlaces() {
        THookLog log;
        auto form = MakeQuickForm(log);
        TMainFormControls& controls = TestControls(*form);
        QCOMPARE(form->size(), QSize(926, 621));
        // One row per control: its rectangle within its parent as x, y, width and height, and its
        // caption, or null when no caption is compared.
        struct TPlace {
            QWidget* Control;
            QRect Rect;
            const char* Text;
        };
        const TPlace places[] = {
            {controls.ReportRichEdit, QRect(8, 72, 433, 489), nullptr},
            {controls.FunctionSelectionRadioGroup, QRect(456, 60, 185, 553), nullptr},
            {controls.ValidateButton, QRect(680, 264, 75, 25), "Validate"},
            {controls.BenchmarkButton, QRect(680, 304, 75, 25), "Benchmark"},
            {controls.CleanButton, QRect(680, 344, 75, 25), "Clean"},
            {controls.SpreadTestButton, QRect(672, 192, 75, 25), "Spread Test"},
            {controls.ValidateBenchmarkButton, QRect(800, 240, 105, 25), "Validate Benchmark"},
            {controls.ClearButton, QRect(40, 568, 75, 25), "Clear"},
            {controls.ValidateAllButton, QRect(176, 568, 97, 41), "Validate All"},
            {controls.BenchmarkAllButton, QRect(328, 568, 97, 41), "Benchmark All"},
            {controls.CloseBitBtn, QRect(816, 576, 75, 25), "&Close"},
            {controls.ResultBoxEdit(&TResultBoxes::MaxBenchEdit), QRect(656, 80, 121, 21), nullptr},
            {controls.ResultBoxEdit(&TResultBoxes::AlignMaxSpreadBenchPercentageEdit),
             QRect(792, 456, 121, 21), nullptr},
        };
        for (const TPlace& place : places) {
            QCOMPARE(place.Control->geometry(), place.Rect);
            // The cast is not checked at run time, so only rows whose control is a QPushButton may
            // carry a text. The text includes the ampersand that marks the shortcut key, as in
            // "&Close".
            if (place.Text != nullptr)
                QCOMPARE(static_cast<QPushButton*>(place.Control)->text(),
                         QString::fromLatin1(place.Text));
        }
        // These three boxes are skipped by the Tab key. The name box after the loop is the
        // counter-example that Tab does reach.
        for (QLineEdit* box :
             {controls.ResultBoxEdit(&TResultBoxes::AlignFunctionName1Edit),
              controls.ResultBoxEdit(&TResultBoxes::AlignFunctionName2Edit),
              controls.ResultBoxEdit(&TResultBoxes::AlignMaxSpreadBenchPercentageEdit)})
            QVERIFY(!(box->focusPolicy() & Qt::TabFocus));
        QVERIFY(controls.ResultBoxEdit(&TResultBoxes::FunctionNameEdit)->focusPolicy() &
                Qt::TabFocus);
    }
};

// The macro creates the application before the test object, as Qt needs one before any widget. The
// .moc file is included below because Q_OBJECT stands in a .cpp file, so the generated code must
// be compiled with it.
MERIDIAN_QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
