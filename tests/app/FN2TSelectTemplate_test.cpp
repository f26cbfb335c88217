/*
 * Tests the template selection dialog TFN2TSelectTemplateForm, which runs on a facade over a
 * settings file. The tests cover its initial state and how the parse mode shapes the shown
 * filename. They also check the preview labels for a focused list row or a typed template, code
 * and symbol insertion at the caret, and saving a typed template to the settings file. The static
 * SelectFN2TTemplate entry and the facade's verbose GetResultSet, which opens the dialog, are
 * tested as well. The SelectTemplate fixture writes settings into a temporary folder and builds a
 * facade that loads them. Modal runs are driven by proptest::onNextModal callbacks registered
 * before the call that opens the dialog.
 */
#include "GridTestSupport.h"
#include "PropertiesTestSupport.h"

#include "app/DVFN2TClass.h"
#include "app/FN2TSelectTemplateForm.h"
#include "foundation/Logger.h"
#include "foundation/VLKException.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

// Only ParseMode varies between uses; the rest sets "www" removal, "_" to space replacement and
// one user template.
QByteArray settingsFile(int AParseMode)
{
    return "<Settings><ParseMode>" + QByteArray::number(AParseMode)
        + "</ParseMode><GreedyMode>false</GreedyMode><Remove>www</Remove>"
          "<Replacement Original=\"_\" Replacement=\"%SPACE\" />"
          "<UserTemplate>%art - %tit</UserTemplate></Settings>";
}

class SelectTemplate : public gridtest::GridWorld {
protected:
    // A facade on a settings file of its own, as the grid has one.
    std::unique_ptr<TDVFN2TClass> facadeWith(const QByteArray& ASettings)
    {
        // The path is kept in the fixture so tests can read the saved file back after the dialog
        // writes it.
        path = dir.filePath(QStringLiteral("settings.xml"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ASettings);
        f.close();
        std::unique_ptr<TDVFN2TClass> facade = TDVFN2TClass::CreateWithTemplate(path);
        facade->LoadTemplateFile(path);
        return facade;
    }
    // Label texts are returned in PreviewLabels order. From the cases below, index 0 shows %art, 1
    // %tit, 3 %rmx and 6 %ctr.
    static QStringList preview(const TFN2TSelectTemplateForm& AForm)
    {
        QStringList values;
        for (const QLabel* l : AForm.PreviewLabels)
            values << l->text();
        return values;
    }
    static QAction* menuItem(QMenu* AMenu, const QString& AText)
    {
        for (QAction* a : AMenu->actions())
            if (a->text() == AText)
                return a;
        return nullptr;
    }
    static QMenu* symbols(const TFN2TSelectTemplateForm& AForm)
    {
        return AForm.CodesMenu->findChild<QMenu*>(QStringLiteral("SymbolsMenu"));
    }
    // Focus goes to the edit first, so the key clicks insert at its current caret.
    void type(TFN2TSelectTemplateForm& AForm, const QString& AText)
    {
        AForm.UserTemplateEdit->setFocus();
        QTest::keyClicks(AForm.UserTemplateEdit, AText);
    }

    QTemporaryDir dir;
    QString path;
};

TEST_F(SelectTemplate, ConstructionLoadsTheMatchImagesAndShowsNothing)
{
    auto facade = facadeWith(settingsFile(0));
    TFN2TSelectTemplateForm form(facade.get());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Select Filename To Tag template"));
    // Both images are 16 by 16 and hidden until a typed template is checked.
    for (QLabel* image : {form.GreenImage, form.RedImage}) {
        ASSERT_FALSE(image->pixmap().isNull());
        EXPECT_EQ(image->pixmap().size(), QSize(16, 16));
        EXPECT_TRUE(image->isHidden());
    }
    // The two icons must tell apart at a glance: green against red in the middle.
    const QImage ok = form.GreenImage->pixmap().toImage();
    const QImage notOk = form.RedImage->pixmap().toImage();
    // The pixel at (3, 8) must be mostly green in one icon and mostly red in the other.
    EXPECT_GT(qGreen(ok.pixel(3, 8)), qRed(ok.pixel(3, 8)));
    EXPECT_GT(qRed(notOk.pixel(3, 8)), qGreen(notOk.pixel(3, 8)));
    // All 13 labels start empty and Save is disabled before any template has matched.
    EXPECT_EQ(form.PreviewLabels.size(), 13);
    EXPECT_EQ(preview(form).join(QString()), QString());
    EXPECT_FALSE(form.SaveAction->isEnabled());
}

struct ParseModeCase {
    int Mode;
    const char* Filename;
    const char* Shown;
};

class SelectTemplateParseMode : public SelectTemplate, public testing::WithParamInterface<ParseModeCase> {};

TEST_P(SelectTemplateParseMode, ShowsTheCleanedName)
{
    const ParseModeCase& c = GetParam();
    auto facade = facadeWith(settingsFile(c.Mode));
    TFN2TSelectTemplateForm form(facade.get());
    form.Prepare(QString::fromUtf8(c.Filename), {});
    EXPECT_EQ(form.ActiveFilenameEdit->text(), QString::fromUtf8(c.Shown));
}

// Mode 0 keeps the folder, mode 1 drops it and applies the removals, and a name without a folder
// works in mode 1. Modes 2 and -1 show an empty name. In every mode shown, the extension is
// removed and underscores become spaces.
INSTANTIATE_TEST_SUITE_P(Modes, SelectTemplateParseMode,
    testing::Values(ParseModeCase{0, "/m/A_-_B.mp3", "/m/A - B"}, ParseModeCase{1, "/m/www_A_-_B.mp3", "A - B"},
        ParseModeCase{1, "no folder.flac", "no folder"}, ParseModeCase{2, "/m/www_A_-_B.mp3", ""},
        ParseModeCase{-1, "/m/A - B.mp3", ""}));

TEST_F(SelectTemplate, FocusedRowPreviewsItsMatchAndDoubleClickPressesOK)
{
    auto facade = facadeWith(settingsFile(0));
    TFN2TSelectTemplateForm form(facade.get());
    // The first template splits "07 - Ana-Lu - Song (Club Mix)" into all four parts. The second
    // needs square brackets and so does not match.
    form.Prepare(QStringLiteral("07 - Ana-Lu - Song (Club Mix)"),
        {QStringLiteral("%ctr - %art - %tit (%rmx)"), QStringLiteral("%tit [%rmx]")});
    ASSERT_EQ(form.TemplateListView->topLevelItemCount(), 2);
    form.show();
    form.TemplateListView->setCurrentItem(form.TemplateListView->topLevelItem(0));
    EXPECT_EQ(preview(form),
        (QStringList{QStringLiteral("Ana-Lu"), QStringLiteral("Song"), QString(), QStringLiteral("Club Mix"), QString(),
            QString(), QStringLiteral("07"), QString(), QString(), QString(), QString(), QString(), QString()}));
    proptest::saveScreenshot(form, QStringLiteral("fn2t-select-template-row"));

    form.TemplateListView->setCurrentItem(form.TemplateListView->topLevelItem(1));
    EXPECT_EQ(preview(form).join(QString()), QString()) << "a row that does not match empties the preview";

    const QRect rect = form.TemplateListView->visualItemRect(form.TemplateListView->topLevelItem(1));
    // A single click first makes the row current; the double-click then accepts the dialog with
    // that row's template, even though it does not match.
    QTest::mouseClick(form.TemplateListView->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(form.TemplateListView->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(form.result(), int(QDialog::Accepted));
    EXPECT_EQ(form.ChosenTemplate(), QStringLiteral("%tit [%rmx]"));
}

TEST_F(SelectTemplate, TypedTemplateShowsItsMatchState)
{
    auto facade = facadeWith(settingsFile(0));
    TFN2TSelectTemplateForm form(facade.get());
    form.Prepare(QStringLiteral("Artist - Title"), {QStringLiteral("%art - %tit")});
    form.show();
    form.TemplateListView->setCurrentItem(form.TemplateListView->topLevelItem(0));
    ASSERT_FALSE(form.TemplateListView->selectedItems().isEmpty());

    // "%tit - %art" on "Artist - Title" sets %tit to "Artist", so the artist label shows "Title".
    type(form, QStringLiteral("%tit - %art"));
    EXPECT_TRUE(form.TemplateListView->selectedItems().isEmpty()) << "typing leaves the list";
    EXPECT_TRUE(form.GreenImage->isVisible());
    EXPECT_FALSE(form.RedImage->isVisible());
    EXPECT_TRUE(form.SaveAction->isEnabled());
    EXPECT_TRUE(form.SaveButton->isEnabled());
    EXPECT_EQ(preview(form).mid(0, 2), (QStringList{QStringLiteral("Title"), QStringLiteral("Artist")}));
    proptest::saveScreenshot(form, QStringLiteral("fn2t-select-template-green"));

    // The text is now "%tit - %art (%rmx)", and the name has no parentheses, so the red icon shows
    // and Save is disabled.
    type(form, QStringLiteral(" (%rmx)"));
    EXPECT_FALSE(form.GreenImage->isVisible());
    EXPECT_TRUE(form.RedImage->isVisible());
    EXPECT_FALSE(form.SaveAction->isEnabled());
    EXPECT_EQ(preview(form).join(QString()), QString());
    proptest::saveScreenshot(form, QStringLiteral("fn2t-select-template-red"));

    // An empty template shows neither icon.
    form.UserTemplateEdit->clear();
    EXPECT_FALSE(form.GreenImage->isVisible());
    EXPECT_FALSE(form.RedImage->isVisible());
    EXPECT_FALSE(form.SaveAction->isEnabled());
}

// An engine whose every match call fails.
class FailingEngine : public TFN2TEngine {
public:
    TFN2TResultSetPtr MatchTemplate(const QString&, const QString&) override
    {
        throw EVLKException(QStringLiteral("engine failed"));
    }
};

TEST_F(SelectTemplate, FailedMatchCallCountsAsNoMatch)
{
    // The failing factory is active only while the facade is built and is restored right away. The
    // facade keeps its FailingEngine.
    const CoCorvantaFN2TLib::Factory previous =
        CoCorvantaFN2TLib::SetFactory([] { return std::make_unique<FailingEngine>(); });
    std::unique_ptr<TDVFN2TClass> facade = TDVFN2TClass::CreateWithTemplate(QString());
    CoCorvantaFN2TLib::SetFactory(previous);
    TFN2TSelectTemplateForm form(facade.get());
    form.Prepare(QStringLiteral("A - B"), {QStringLiteral("%art - %tit")});
    form.show();
    form.TemplateListView->setCurrentItem(form.TemplateListView->topLevelItem(0));
    // A thrown match counts as no match: the preview stays empty, and a template that would
    // otherwise match shows red.
    EXPECT_EQ(preview(form).join(QString()), QString());
    type(form, QStringLiteral("%art - %tit"));
    EXPECT_TRUE(form.RedImage->isVisible());
    EXPECT_FALSE(form.SaveAction->isEnabled());
}

TEST_F(SelectTemplate, CodesLandAtTheCaret)
{
    auto facade = facadeWith(settingsFile(0));
    TFN2TSelectTemplateForm form(facade.get());
    form.Prepare(QStringLiteral("07 - A - B"), {});
    form.show();
    QMenu* codes = form.CodesMenu;
    ASSERT_EQ(form.CodesButton->menu(), codes);
    ASSERT_TRUE(symbols(form));

    // Typed text moves the caret, and a code chosen then follows the text.
    type(form, QStringLiteral("%art"));
    menuItem(symbols(form), QStringLiteral("BLANK - BLANK"))->trigger();
    menuItem(codes, QStringLiteral("Title"))->trigger();
    EXPECT_EQ(form.UserTemplateEdit->text(), QStringLiteral("%art - %tit"));
    EXPECT_EQ(form.UserTemplateEdit->cursorPosition(), 11);

    // Home puts the next code first.
    form.UserTemplateEdit->setFocus();
    QTest::keyClick(form.UserTemplateEdit, Qt::Key_Home);
    menuItem(codes, QStringLiteral("Current track"))->trigger();
    menuItem(symbols(form), QStringLiteral("BLANK - BLANK"))->trigger();
    EXPECT_EQ(form.UserTemplateEdit->text(), QStringLiteral("%ctr - %art - %tit"));
    EXPECT_TRUE(form.GreenImage->isVisible());

    // Left and End keys, a click inside the text, the symbols that insert nothing or an ampersand.
    QTest::keyClick(form.UserTemplateEdit, Qt::Key_End);
    QTest::keyClick(form.UserTemplateEdit, Qt::Key_Left);
    QTest::keyClick(form.UserTemplateEdit, Qt::Key_Left);
    QTest::keyClick(form.UserTemplateEdit, Qt::Key_Left);
    QTest::keyClick(form.UserTemplateEdit, Qt::Key_Left);
    menuItem(symbols(form), QStringLiteral("&&"))->trigger();
    menuItem(symbols(form), QStringLiteral(" -"))->trigger();
    EXPECT_EQ(form.UserTemplateEdit->text(), QStringLiteral("%ctr - %art - &%tit"));
    form.UserTemplateEdit->setCursorPosition(4); // as a mouse click leaves it
    // Position 4 is just after "%ctr", so "%del" lands between it and " - ".
    menuItem(codes, QStringLiteral("[Delete]"))->trigger();
    EXPECT_EQ(form.UserTemplateEdit->text(), QStringLiteral("%ctr%del - %art - &%tit"));
}

TEST_F(SelectTemplate, CodesMenuOffersEveryCodeOnce)
{
    auto facade = facadeWith(settingsFile(0));
    TFN2TSelectTemplateForm form(facade.get());
    QStringList inserted;
    // Separators and the Symbols submenu entry are skipped. Each code action inserts into a
    // cleared edit, so every inserted text is that code alone.
    for (QAction* a : form.CodesMenu->actions()) {
        if (a->isSeparator() || a->menu())
            continue;
        form.UserTemplateEdit->clear();
        a->trigger();
        inserted << form.UserTemplateEdit->text();
    }
    EXPECT_EQ(inserted.size(), 43);
    EXPECT_EQ(inserted.removeDuplicates(), 0);
    EXPECT_EQ(inserted.first(), QStringLiteral("%art"));
    EXPECT_EQ(inserted.last(), QStringLiteral("%del"));
    // Every code offered is one the engine knows: alone it takes the whole text.
    TFN2TEngine engine;
    for (const QString& code : inserted)
        EXPECT_TRUE(engine.CheckTemplate(code, QStringLiteral("12"))) << code.toStdString();
    EXPECT_EQ(symbols(form)->actions().size(), 13);

    form.show();
    form.CodesMenu->popup(form.CodesButton->mapToGlobal(QPoint(0, form.CodesButton->height())));
    proptest::saveScreenshot(*form.CodesMenu, QStringLiteral("fn2t-select-template-codes"));
    // The menus are popped up only for screenshots and hidden again afterwards.
    symbols(form)->popup(QPoint(0, 0));
    proptest::saveScreenshot(*symbols(form), QStringLiteral("fn2t-select-template-symbols"));
    symbols(form)->hide();
    form.CodesMenu->hide();
}

TEST_F(SelectTemplate, SaveAddsANewTemplateOnce)
{
    auto facade = facadeWith(settingsFile(0));
    TFN2TSelectTemplateForm form(facade.get());
    form.Prepare(QStringLiteral("A - B"), {});
    form.show();
    // "%ART - %TIT" differs from the stored template only in case, so the save adds nothing.
    type(form, QStringLiteral("%ART - %TIT"));
    form.SaveButton->click();
    EXPECT_EQ(facade->Settings().UserDefinedTemplatesList(), QStringList{QStringLiteral("%art - %tit")})
        << "already there in another case";

    form.UserTemplateEdit->clear();
    type(form, QStringLiteral("%tit - %art"));
    form.SaveButton->click();
    const QStringList want{QStringLiteral("%art - %tit"), QStringLiteral("%tit - %art")};
    // The new template is appended after the existing one, both in memory and in the file at path.
    EXPECT_EQ(facade->Settings().UserDefinedTemplatesList(), want);
    TDVFN2TSettings back;
    back.LoadFromFile(path);
    EXPECT_EQ(back.UserDefinedTemplatesList(), want);
    // The engine reloaded the file: both templates are now among its lookups.
    QStringList offered;
    // The verbose call offers every matching template to the chooser, which shows that the engine
    // picked up the saved list.
    facade->GetResultSet(QStringLiteral("A - B"), true, [&offered](const QString&, const QStringList& AList) {
        offered = AList;
        return AList.first();
    });
    EXPECT_EQ(offered, want);
}

TEST_F(SelectTemplate, SaveWithoutSettingsFileKeepsTheTemplateAndWritesNothing)
{
    const QString previous = QDir::currentPath();
    // The working folder is the empty temporary folder, so any stray file, including a hidden one,
    // would show in the listing below.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    StartJournal();
    const QString journal = LogJournal() ? LogJournal()->fileName() : QString();
    {
        std::unique_ptr<TDVFN2TClass> facade = TDVFN2TClass::CreateWithTemplate(QString());
        TFN2TSelectTemplateForm form(facade.get());
        form.Prepare(QStringLiteral("A - B"), {});
        form.show();
        type(form, QStringLiteral("%art - %tit"));
        form.SaveButton->click();
        EXPECT_EQ(facade->Settings().UserDefinedTemplatesList(), QStringList{QStringLiteral("%art - %tit")});
    }
    StopJournal(0);
    QDir::setCurrent(previous);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QFile log(journal);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("not written"));
}

TEST_F(SelectTemplate, SelectReturnsTypedThenSelectedThenNothing)
{
    struct Case {
        // The cases check a typed template winning over a selected row, a selected row used when
        // nothing is typed, no selection giving an empty result, and Cancel giving an empty result
        // even with text and a row.
        int Row; // -1: none selected
        QString Typed;
        bool Accept;
        QString Want;
    };
    const QStringList list{QStringLiteral("%art - %tit"), QStringLiteral("%tit - %art")};
    const Case cases[] = {{1, QStringLiteral("%art-%tit"), true, QStringLiteral("%art-%tit")},
        {1, QString(), true, QStringLiteral("%tit - %art")}, {-1, QString(), true, QString()},
        {0, QStringLiteral("%art"), false, QString()}};
    for (const Case& c : cases) {
        proptest::onNextModal<TFN2TSelectTemplateForm>([&c](TFN2TSelectTemplateForm& AForm) {
            if (!c.Typed.isEmpty())
                AForm.UserTemplateEdit->setText(c.Typed);
            if (c.Row >= 0) {
                // The row is made current and also selected.
                AForm.TemplateListView->setCurrentItem(AForm.TemplateListView->topLevelItem(c.Row));
                AForm.TemplateListView->topLevelItem(c.Row)->setSelected(true);
            }
            (c.Accept ? AForm.OKButton : AForm.CancelButton)->click();
        });
        EXPECT_EQ(TFN2TSelectTemplateForm::SelectFN2TTemplate(QStringLiteral("A - B"), list), c.Want)
            << c.Row << " " << c.Typed.toStdString();
    }
}

TEST_F(SelectTemplate, VerboseResultSetAsksTheDialog)
{
    auto facade = facadeWith("<Settings><UserTemplate>%art - %tit</UserTemplate>"
                             "<UserTemplate>%tit - %art</UserTemplate></Settings>");
    QStringList offered;
    proptest::onNextModal<TFN2TSelectTemplateForm>([&offered](TFN2TSelectTemplateForm& AForm) {
        for (int i = 0; i < AForm.TemplateListView->topLevelItemCount(); ++i)
            offered << AForm.TemplateListView->topLevelItem(i)->text(0);
        AForm.TemplateListView->setCurrentItem(AForm.TemplateListView->topLevelItem(1));
        AForm.OKButton->click();
    });
    // With no chooser passed, the verbose call opens the dialog. Both templates match "Song -
    // Singer", so both are offered, and choosing the second makes "Singer" the artist.
    const TFN2TResultSetPtr result = facade->GetResultSet(QStringLiteral("Song - Singer"), true);
    EXPECT_EQ(offered, (QStringList{QStringLiteral("%art - %tit"), QStringLiteral("%tit - %art")}));
    EXPECT_EQ(facade->ActiveTemplate(), QStringLiteral("%tit - %art"));
    EXPECT_EQ(result->Artist(), QStringLiteral("Singer"));
}

} // namespace
