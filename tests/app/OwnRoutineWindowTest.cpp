// An own routine loaded from a shared object stands after the 75 entries in the window's list
// and takes part in its runs.
#include "tests/app/QtTestMain.h"

#include "app/RadioGroup.h"

#include "candidates/Catalogue.h"
#include "candidates/OwnRoutines.h"

#include <QPushButton>

// The first slot loads one routine for the whole process, so both tests see a list with one own
// routine, and its index equals CatalogueCount because catalogue indices start at 0.
class OwnRoutineWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this slot once before the others. Without it OwnRoutines().front() below would
    // have no element to return.
    void initTestCase() { LoadOwnRoutine(std::string(EXAMPLE_OWN_ROUTINE) + ":MyStrCopy"); }

    void listShowsTheOwnRoutineAfterTheCatalogue() {
        THookLog log;
        auto form = MakeQuickForm(log);
        TRadioGroup* group = TestControls(*form).FunctionSelectionRadioGroup;
        QCOMPARE(group->ItemCount(), CatalogueCount + 1);
        QCOMPARE(group->ItemText(CatalogueCount - 1),
                 QString::fromLatin1(CatalogueEntry(CatalogueCount - 1).Name));
        QCOMPARE(group->ItemText(CatalogueCount), QStringLiteral("MyStrCopy"));
        // Choosing the item must also make the own routine the current one, which StrCopyFunction
        // shows.
        group->SetItemIndex(CatalogueCount);
        QVERIFY(StrCopyFunction == OwnRoutines().front().Routine);
    }

    void validateAllReachesTheOwnRoutine() {
        TWorkingDirectory cwd;
        THookLog log;
        auto form = MakeQuickForm(log);
        TestControls(*form).ValidateAllButton->click();
        const std::vector<std::string>& lines = form->PaneLines().Lines();
        // One report line per list item; the own routine comes last in the list, so its line is
        // the last one.
        QCOMPARE(static_cast<int>(lines.size()), CatalogueCount + 1);
        const std::string expected =
            std::string("MyStrCopy\t") + AlignmentDigit(OwnRoutines().front().Routine) + "\tPassed";
        QCOMPARE(lines.back(), expected);
        QVERIFY(StrCopyFunction == OwnRoutines().front().Routine);
    }
};

MERIDIAN_QTEST_MAIN(OwnRoutineWindowTest)
#include "OwnRoutineWindowTest.moc"
