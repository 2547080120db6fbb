/*
 * Puts a message box behind the memory manager's report hook, and takes it out by setting the hook
 * to null.
 */
#include "app/MemoryReportBox.h"

#include "app/ExceptionDisplay.h"

#include "validation/MemoryManager.h"

#include <QApplication>
#include <QMessageBox>

namespace {

void ShowMemoryReport(const char* Report) {
    // Without an application object no box can be shown, so the report is dropped.
    if (QApplication::instance() == nullptr)
        return;
    QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Memory manager"),
                          QString::fromLocal8Bit(Report));
}

} // namespace

void InstallMemoryReportBox() {
    if (MemoryManagerChecksBlocks() && DisplayAvailable())
        SetMemoryReportHook(&ShowMemoryReport);
}

void RemoveMemoryReportBox() {
    SetMemoryReportHook(nullptr);
}
