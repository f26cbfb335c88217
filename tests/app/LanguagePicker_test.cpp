/*
 * Tests the translation picker built on TSaveWizardTemplateDialogForm, and the header readers it
 * relies on, over a temporary program folder. Its Languages directory holds good, broken, empty
 * and non-XML files. pick drives the modal dialog by queuing a callback that runs inside the
 * dialog's event loop, so each test acts on the live dialog and then checks the returned code and
 * file name. The deletion test swaps the message box handler for each case to answer the question
 * and record its text.
 */
#include "GridTestSupport.h"

#include "app/LanguageManager.h"
#include "app/SaveWizardTemplateDialogForm.h"
#include "foundation/ACRegistryUnit.h"
#include "foundation/ACTranslationEngine.h"
#include "support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Builds a minimal language file whose metadata names the language AName. Files with such a name
// are listed by it.
QByteArray languageFile(const char* AName)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<language>\n  <metadata>\n    <name>x</name>\n"
                      "    <author>a</author>\n    <language>")
        + AName + "</language>\n    <modified>2026-01-01</modified>\n  </metadata>\n</language>\n";
}

// A program folder whose "Languages" holds the files a user may find there.
class LanguagePicker : public gridtest::GridWorld {
protected:
    // The files cover each case the list handles: two named languages, an index file, unreadable
    // files, a file without metadata, an empty file, and a non-XML extension.
    void SetUp() override
    {
        GridWorld::SetUp();
        TVLKGlobal::SetProgramFolder(program.path() + QLatin1Char('/'));
        QDir(program.path()).mkpath(QStringLiteral("Languages"));
        write(QStringLiteral("native.xml"), languageFile("English"));
        write(QStringLiteral("Deutsch.XML"), languageFile("Deutsch"));
        write(QStringLiteral("_trindex.xml"), languageFile("Index"));
        write(QStringLiteral("broken.xml"), "this is not XML");
        write(QStringLiteral("blank.xml"), "\n  \n");
        write(QStringLiteral("nometa.xml"), "<language><categories/></language>");
        // The folder scan passes files without bytes by.
        write(QStringLiteral("empty.xml"), QByteArray());
        write(QStringLiteral("readme.txt"), languageFile("Text"));
    }
    void TearDown() override
    {
        // Clears the program folder so later tests do not read this temporary one.
        TVLKGlobal::SetProgramFolder(QString());
        GridWorld::TearDown();
    }
    void write(const QString& AName, const QByteArray& ABytes)
    {
        QFile f(path(AName));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ABytes);
    }
    QString path(const QString& AName) const { return program.path() + QStringLiteral("/Languages/") + AName; }

    // Runs the picker; AAnswer acts on the open dialog.
    int pick(QString& AFilename, std::function<void(TSaveWizardTemplateDialogForm&)> AAnswer)
    {
        // Posted with zero delay, the callback runs only once LoadWizardTemplate's modal loop
        // processes events, when the dialog is the active modal widget. If the answer leaves the
        // dialog open, rejecting it lets pick return.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<TSaveWizardTemplateDialogForm*>(QApplication::activeModalWidget());
            // A failing ASSERT here returns only from the callback, not from the test.
            ASSERT_TRUE(dialog);
            AAnswer(*dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        QString description;
        // Blocks until the dialog closes, which keeps the by-reference captures in the callback
        // valid.
        return TSaveWizardTemplateDialogForm::LoadWizardTemplate(TTemplateType::ttTranslation, AFilename, description, {});
    }
    static QStringList captions(const TSaveWizardTemplateDialogForm& ADialog)
    {
        QStringList list;
        for (int i = 0; i < ADialog.TemplatesListView->topLevelItemCount(); ++i)
            list << ADialog.TemplatesListView->topLevelItem(i)->text(0);
        return list;
    }

    QTemporaryDir program;
};

TEST_F(LanguagePicker, ListsSortedLanguagesAndReturnsThePathAsOnDisc)
{
    QString chosen = path(QStringLiteral("deutsch.xml")); // another case than on disc
    QStringList shown;
    bool okAtStart = false;
    const int result = pick(chosen, [&](TSaveWizardTemplateDialogForm& ADialog) {
        shown = captions(ADialog);
        okAtStart = ADialog.OKButton->isEnabled();
        ADialog.OKButton->click();
    });
    // Sorting ignores case, which puts "Deutsch" between "broken.xml" and "English". The index
    // file, the empty file and the .txt file are absent from the list.
    EXPECT_EQ(shown,
        (QStringList { QStringLiteral("blank.xml"), QStringLiteral("broken.xml"), QStringLiteral("Deutsch"),
            QStringLiteral("English"), QStringLiteral("nometa.xml") }))
        << "unreadable files and files without a language name are listed under their file names";
    EXPECT_TRUE(okAtStart) << "the active language is preselected";
    EXPECT_EQ(result, 1);
    // The name returned is spelled as on disc, not as it was passed in.
    EXPECT_EQ(chosen, path(QStringLiteral("Deutsch.XML")));
}

TEST_F(LanguagePicker, CancelAndNoSelectionKeepTheFile)
{
    // A path outside the folder matches no row, so nothing is preselected and OK starts disabled.
    // Selecting a row enables it, and Cancel returns 2 with the name untouched.
    QString chosen = QStringLiteral("/nowhere/x.xml");
    bool okEnabled = true;
    const int result = pick(chosen, [&](TSaveWizardTemplateDialogForm& ADialog) {
        okEnabled = ADialog.OKButton->isEnabled();
        EXPECT_TRUE(ADialog.DeleteButton->isHidden());
        ADialog.TemplatesListView->setCurrentItem(ADialog.TemplatesListView->topLevelItem(1));
        EXPECT_TRUE(ADialog.OKButton->isEnabled());
        ADialog.CancelButton->click();
    });
    EXPECT_FALSE(okEnabled);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(chosen, QStringLiteral("/nowhere/x.xml"));
}

// With no Languages folder the list is empty. The callback leaves the dialog open, so pick's
// reject closes it.
TEST_F(LanguagePicker, NoLanguagesFolderGivesAnEmptyList)
{
    TVLKGlobal::SetProgramFolder(program.path() + QStringLiteral("/missing/"));
    QString chosen;
    int rows = -1;
    pick(chosen, [&](TSaveWizardTemplateDialogForm& ADialog) {
        rows = ADialog.TemplatesListView->topLevelItemCount();
        EXPECT_FALSE(ADialog.OKButton->isEnabled());
    });
    EXPECT_EQ(rows, 0);
}

// Deleting asks with the row's caption; a translated question whose placeholder does not take a
// text is not used, the reference question is.
TEST_F(LanguagePicker, DeleteAsksWithACheckedQuestion)
{
    // The cases are: no translation; a %s translation, which takes the caption; and a %d
    // translation, which is refused in favour of the reference question, with Yes deleting the
    // file.
    const struct {
        const char* translated;
        QMessageBox::StandardButton answer;
        const char* question;
        bool deleted;
    } cases[] = {
        { nullptr, QMessageBox::No, "Do you really want to delete the template Deutsch?", false },
        { "Vorlage %s l\xC3\xB6schen?", QMessageBox::No, "Vorlage Deutsch l\xC3\xB6schen?", false },
        { "Vorlage %d l\xC3\xB6schen?", QMessageBox::Yes,
            "Do you really want to delete the template Deutsch?", true },
    };
    const QString strings = folders.root() + QStringLiteral("/strings.xml");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        // Rewritten on each pass because the last case deletes it.
        write(QStringLiteral("Deutsch.XML"), languageFile("Deutsch"));
        QString chosen;
        if (c.translated) {
            ASSERT_TRUE(vlktest::writeFileBytes(strings,
                QByteArray(
                    "<language><metadata/><categories><category name=\"MiscStrings\"><s index=\"243\">")
                    + c.translated + "</s></category></categories></language>"));
            chosen = strings;
        }
        // chosen stays empty in the first case, so only the later cases pass a strings file.
        VLKGlobal->TM()->LoadTranslation(folders.nativeFile(), chosen);
        QStringList asked;
        const vlk::ui::MessageBoxHandler outer
            = vlk::ui::SetMessageBoxHandler([&](const vlk::ui::MessageBoxRequest& ARequest) {
                  asked << ARequest.text;
                  return int(c.answer);
              });
        TSaveWizardTemplateDialogForm dialog(nullptr, TTemplateType::ttTranslation, QString());
        for (int i = 0; i < dialog.TemplatesListView->topLevelItemCount(); ++i)
            if (dialog.TemplatesListView->topLevelItem(i)->text(0) == QLatin1String("Deutsch"))
                dialog.TemplatesListView->setCurrentItem(dialog.TemplatesListView->topLevelItem(i));
        ASSERT_TRUE(dialog.DeleteAction->isEnabled());
        dialog.DeleteAction->trigger();
        // Restores the fixture's handler so that later boxes are answered OK again.
        vlk::ui::SetMessageBoxHandler(outer);
        EXPECT_EQ(asked, QStringList { QString::fromUtf8(c.question) });
        EXPECT_EQ(QFile::exists(path(QStringLiteral("Deutsch.XML"))), !c.deleted);
        EXPECT_EQ(captions(dialog).contains(QStringLiteral("Deutsch")), !c.deleted)
            << "the list is read again";
    }
}

// GetActiveLanguage reads the language element of a file's metadata. An unreadable file and one
// without that element give an empty string. GetLanguageFile is expected to return the stored
// ActiveLanguage setting whatever it is passed.
TEST_F(LanguagePicker, ManagerAndParserReadTheHeaders)
{
    EXPECT_EQ(TLanguageManager::GetActiveLanguage(path(QStringLiteral("Deutsch.XML"))), QStringLiteral("Deutsch"));
    EXPECT_EQ(TLanguageManager::GetActiveLanguage(path(QStringLiteral("broken.xml"))), QString());
    write(QStringLiteral("short.xml"), "<language><metadata><name>n</name></metadata></language>");
    EXPECT_EQ(TLanguageManager::GetActiveLanguage(path(QStringLiteral("short.xml"))), QString());
    VLKGlobal->Reg()->SetString(QStringLiteral("ActiveLanguage"), QStringLiteral("/x/Deutsch.XML"));
    EXPECT_EQ(TLanguageManager::GetLanguageFile(QStringLiteral("ignored")), QStringLiteral("/x/Deutsch.XML"));

    // VerifyTemplate matches the template id case-sensitively and returns the name and version
    // attributes. GetTemplateType maps that id to ttFN2T and an unreadable file to ttUndefined.
    write(QStringLiteral("t.xml"), "<t id=\"#velkin_fn2t\" name=\"Named\" version=\"3\"/>");
    QString description;
    QString version;
    EXPECT_TRUE(TTemplateParser::VerifyTemplate(path(QStringLiteral("t.xml")), QStringLiteral("#velkin_fn2t"), description, version));
    EXPECT_EQ(description, QStringLiteral("Named"));
    EXPECT_EQ(version, QStringLiteral("3"));
    EXPECT_FALSE(TTemplateParser::VerifyTemplate(path(QStringLiteral("t.xml")), QStringLiteral("#VELKIN_FN2T"), description, version));
    EXPECT_EQ(TSaveWizardTemplateDialogForm::GetTemplateType(path(QStringLiteral("t.xml"))), TTemplateType::ttFN2T);
    EXPECT_EQ(TSaveWizardTemplateDialogForm::GetTemplateType(path(QStringLiteral("broken.xml"))), TTemplateType::ttUndefined);
}

} // namespace
