// The guarded build's report of a damaged heap block as a blocking message box.
#pragma once

// Installs the box as the memory manager's report hook when the program runs with a display;
// on the offscreen platform nothing is installed, so an unattended run never waits for a
// person. Does nothing in the plain build, whose manager checks no blocks.
void InstallMemoryReportBox();
// Removes it again, for the end of the program when no window may be shown any more.
void RemoveMemoryReportBox();
