// The guarded build's report of a damaged heap block: a blocking message box when the program
// runs with a display, nothing that blocks on the offscreen platform. CTest runs this program
// once on each (the display one under xvfb-run).
#include "app/MemoryReportBox.h"
#include "app/ExceptionDisplay.h"
#include "app/MeridianApplication.h"

#include "validation/MemoryManager.h"

#include <QMessageBox>
#include <QTest>
#include <QTimer>

class MemoryReportBoxTest : public QObject {
    Q_OBJECT

private slots:
    void aDamagedBlockIsReportedByABoxOnlyWithADisplay() {
        QVERIFY(MemoryManagerChecksBlocks());
        InstallMemoryReportBox();
        QString boxText;
        int boxes = 0;
        // With a display the box blocks inside the release; answer it as a person would.
        QTimer answer;
        connect(&answer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++boxes;
                boxText = box->text();
                box->accept();
            }
        });
        answer.start(50);

        char* block = static_cast<char*>(MeridianGetMem(10));
        block[10] = 'X'; // one byte behind the block
        QVERIFY_THROWS_EXCEPTION(EInvalidPointer, MeridianFreeMem(block));
        answer.stop();
        RemoveMemoryReportBox();

        if (DisplayAvailable()) {
            QCOMPARE(boxes, 1);
            QVERIFY2(boxText.contains(QStringLiteral("10 bytes")), qPrintable(boxText));
        } else {
            QCOMPARE(boxes, 0);
        }
    }
};

int main(int argc, char** argv) {
    TMeridianApplication application(argc, argv);
    MemoryReportBoxTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "MemoryReportBoxTest.moc"
