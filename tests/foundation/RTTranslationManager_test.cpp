/*
 * Checks that TRTTranslationManager turns a language XML file into three readable parts: metadata,
 * a form collection whose forms hold components with properties, string lists and columns, and a
 * string collection of categories. The fixture writes one fixed file into a temporary folder and
 * loads it in SetUp, so each fixture test starts from a manager that is already filled. Lookups by
 * form, component, property and category name are checked as exact and case-sensitive. A last test
 * covers files that cannot be read and sections that have no children.
 */
#include "foundation/RTTranslationManager.h"

#include "foundation/VLKException.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

// Each test below reads one trait of this file: a byte order mark before the declaration,
// upper-case Language and METADATA elements, two forms whose names differ only in case, action
// attributes "true" and "TRUE", and one category holding a repeated index, a string with no index,
// a non-numeric index and a value with a line break.
const char* const kLanguageFile
    = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
      "<Language>\n"
      "  <METADATA><name>Deutsch</name><author>A. Autor</author>"
      "<language>German</language><modified>2026-03-14</modified></METADATA>\n"
      "  <forms>\n"
      "    <form name=\"MainForm\" caption=\"Hauptfenster\">\n"
      "      <objects>\n"
      "        <object name=\"OpenAction\" action=\"true\"><attributes>"
      "<Caption>\xC3\x96\x66\x66nen</Caption><Hint>Datei &amp; mehr</Hint></attributes></object>\n"
      "        <object name=\"Box\" action=\"TRUE\"><attributes><CaptionW>Kasten</CaptionW>"
      "<Items><i>eins</i><i>zwei</i></Items><columns><c>A</c><c>B</c></columns>"
      "</attributes></object>\n"
      "      </objects>\n"
      "    </form>\n"
      "    <form name=\"mainform\"><objects/></form>\n"
      "  </forms>\n"
      "  <categories>\n"
      "    <category name=\"MiscStrings\"><s index=\"1\">Eins</s><s index=\"1\">Doppelt</s>"
      "<s>ohne</s><s index=\"x2\">kaputt</s><s index=\"3\">Zeile\nzwei</s></category>\n"
      "    <category name=\"miscstrings\"><s index=\"1\">klein</s></category>\n"
      "  </categories>\n"
      "</Language>\n";

// The file is written fresh for every test, so no test can see another test's changes to the
// manager.
class LanguageFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.file(QStringLiteral("de.xml"));
        // If the write fails, the ASSERT returns from SetUp before LoadFromFile runs, and the test
        // fails.
        ASSERT_TRUE(vlktest::writeFileBytes(path, kLanguageFile));
        manager.LoadFromFile(path);
    }

    vlktest::TempDir dir;
    QString path;
    // Declared after dir, so it is destroyed before the temporary folder is removed.
    TRTTranslationManager manager;
};

} // namespace

TEST_F(LanguageFile, MetadataIsFoundWhateverTheCaseOfItsElements)
{
    // Filename gives back the path exactly as it was passed to LoadFromFile.
    EXPECT_EQ(manager.Filename(), path);
    EXPECT_EQ(manager.Name(), QStringLiteral("Deutsch"));
    EXPECT_EQ(manager.Author(), QStringLiteral("A. Autor"));
    EXPECT_EQ(manager.Language(), QStringLiteral("German"));
    EXPECT_EQ(manager.Modified(), QStringLiteral("2026-03-14"));
}

TEST_F(LanguageFile, FormsAndObjectsAreFoundByExactName)
{
    TRTFormCollection* forms = manager.FormCollection();
    // Both "MainForm" and "mainform" are kept as separate forms, in document order.
    ASSERT_EQ(forms->FormCount(), 2);
    TRTForm* main = forms->FindForm(QStringLiteral("MainForm"));
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->Caption(), QStringLiteral("Hauptfenster"));
    // A form with no hint attribute reads as an empty QString, not as a failure.
    EXPECT_EQ(main->Hint(), QString());
    // FindForm compares names exactly: the lower-case name finds the second form, Form(1), and an
    // all-capitals name finds nothing.
    EXPECT_EQ(forms->FindForm(QStringLiteral("mainform")), forms->Form(1));
    EXPECT_EQ(forms->FindForm(QStringLiteral("MAINFORM")), nullptr);

    ASSERT_EQ(main->ComponentCount(), 2);
    const TRTComponent* open = main->FindComponent(QStringLiteral("OpenAction"));
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->HasAction());
    // Each child of attributes becomes a property, in document order, so Caption is 0 and Hint is
    // 1.
    ASSERT_EQ(open->PropertyCount(), 2);
    EXPECT_EQ(open->Property(0)->Name(), QStringLiteral("Caption"));
    EXPECT_EQ(open->Property(0)->Value(), QStringLiteral("\u00d6ffnen"));
    // The parser decodes the entity, so the value holds a plain ampersand.
    EXPECT_EQ(open->Property(1)->Value(), QStringLiteral("Datei & mehr"));
    // PropertyIndexByName is case-sensitive and returns -1 when no name matches.
    EXPECT_EQ(open->PropertyIndexByName(QStringLiteral("Hint")), 1);
    EXPECT_EQ(open->PropertyIndexByName(QStringLiteral("hint")), -1);
    EXPECT_EQ(main->FindComponent(QStringLiteral("openaction")), nullptr);
}

TEST_F(LanguageFile, ObjectListsAndColumnsAndTheActionFlag)
{
    // Form(0) is "MainForm", the first form in the file.
    const TRTComponent* box = manager.FormCollection()->Form(0)->FindComponent(QStringLiteral("Box"));
    ASSERT_NE(box, nullptr);
    // Only the exact text "true" links an object to an action.
    EXPECT_FALSE(box->HasAction());
    // "Items" with a capital is a property and also the string list.
    ASSERT_EQ(box->PropertyCount(), 2);
    EXPECT_EQ(box->Property(0)->Name(), QStringLiteral("CaptionW"));
    EXPECT_EQ(box->Property(1)->Name(), QStringLiteral("Items"));
    // The i children of Items become Strings and the c children of the lower-case columns element
    // become Columns; columns does not count as a property, which leaves two.
    EXPECT_EQ(box->Strings(), QStringList({ QStringLiteral("eins"), QStringLiteral("zwei") }));
    EXPECT_EQ(box->StringCount(), 2);
    EXPECT_EQ(box->Columns(), QStringList({ QStringLiteral("A"), QStringLiteral("B") }));
    EXPECT_EQ(box->ColumnCount(), 2);
}

TEST_F(LanguageFile, StringsByIndexAndByPosition)
{
    const TRTStringCollection* strings = manager.StringsCollection();
    // As with forms, two categories whose names differ only in case are both kept.
    ASSERT_EQ(strings->CategoryCount(), 2);
    const TRTStringCategory* misc = strings->FindCategory(QStringLiteral("MiscStrings"));
    ASSERT_NE(misc, nullptr);
    // All five s elements are kept in order, including the repeated index and the two strings
    // whose index cannot be read.
    ASSERT_EQ(misc->StringCount(), 5);
    // Index 1 appears twice; FindStringByIndex returns the first, "Eins", not "Doppelt".
    EXPECT_EQ(misc->FindStringByIndex(1)->Value(), QStringLiteral("Eins"));
    // A missing index and a non-numeric one both read as -1, so FindStringByIndex(-1) finds the
    // first of them, "ohne".
    EXPECT_EQ(misc->String(2)->Index(), -1);
    EXPECT_EQ(misc->String(2)->Value(), QStringLiteral("ohne"));
    EXPECT_EQ(misc->String(3)->Index(), -1);
    EXPECT_EQ(misc->FindStringByIndex(-1)->Value(), QStringLiteral("ohne"));
    // "x2" does not parse as 2, so no string has index 2.
    EXPECT_EQ(misc->FindStringByIndex(2), nullptr);
    // The line break inside the element text is kept in the value.
    EXPECT_EQ(manager.GetString(QStringLiteral("MiscStrings"), 3), QStringLiteral("Zeile\nzwei"));
    // GetString matches the category name exactly, so the lower-case name reaches the second
    // category.
    EXPECT_EQ(manager.GetString(QStringLiteral("miscstrings"), 1), QStringLiteral("klein"));
    // An unknown index or an unknown category gives an empty QString rather than an exception.
    EXPECT_EQ(manager.GetString(QStringLiteral("MiscStrings"), 99), QString());
    EXPECT_EQ(manager.GetString(QStringLiteral("Nothing"), 1), QString());
}

// A missing file and malformed XML both raise EVLKException. A well-formed file with a lower-case
// root and sections that have no children loads, and reads as empty values.
TEST(RTTranslationManager, UnreadableFilesRaiseAndMissingSectionsReadAsEmpty)
{
    vlktest::TempDir dir;
    TRTTranslationManager manager;
    EXPECT_THROW(manager.LoadFromFile(dir.file(QStringLiteral("missing.xml"))), EVLKException);

    const QString broken = dir.file(QStringLiteral("broken.xml"));
    // The closing tag does not match forms, so the XML is not well formed.
    ASSERT_TRUE(vlktest::writeFileBytes(broken, "<language><forms></language>"));
    EXPECT_THROW(manager.LoadFromFile(broken), EVLKException);

    const QString bare = dir.file(QStringLiteral("bare.xml"));
    ASSERT_TRUE(vlktest::writeFileBytes(bare,
        "<language><forms><form name=\"F\"/><form name=\"G\"><objects><object name=\"o\"/></objects></form>"
        "</forms><categories><c name=\"C\"/></categories></language>"));
    ASSERT_NO_THROW(manager.LoadFromFile(bare));
    // With no metadata section, Name is empty.
    EXPECT_EQ(manager.Name(), QString());
    // A self-closing form has zero components.
    EXPECT_EQ(manager.FormCollection()->FindForm(QStringLiteral("F"))->ComponentCount(), 0);
    const TRTComponent* object
        = manager.FormCollection()->FindForm(QStringLiteral("G"))->FindComponent(QStringLiteral("o"));
    ASSERT_NE(object, nullptr);
    // An object with no attributes section has no properties, strings or columns.
    EXPECT_EQ(object->PropertyCount() + object->StringCount() + object->ColumnCount(), 0);
    EXPECT_EQ(manager.StringsCollection()->FindCategory(QStringLiteral("C"))->StringCount(), 0);
}
