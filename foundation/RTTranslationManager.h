#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QObject;

class TxmlNode;

// The object tree of one language file: forms with their components' texts, and numbered
// strings in named categories. Names of forms, objects and categories compare exactly;
// element and attribute names of the file are found without regard to case.

class TRTProperty {
public:
    const QString& Name() const { return FName; }
    const QString& Value() const { return FValue; }
    void SetName(const QString& AName) { FName = AName; }
    void SetValue(const QString& AValue) { FValue = AValue; }
    void LoadFromXML(const TxmlNode* ANode);

private:
    QString FName;
    QString FValue;
};

class TRTComponent {
public:
    const QString& Name() const { return FName; }
    bool HasAction() const { return FHasAction; }

    int PropertyCount() const { return int(FProperties.size()); }
    TRTProperty* Property(int AIndex) const { return FProperties.at(size_t(AIndex)).get(); }
    // Position of the first property of exactly that name, or -1.
    int PropertyIndexByName(const QString& AName) const;

    int StringCount() const { return int(FStrings.size()); }
    const QStringList& Strings() const { return FStrings; }
    int ColumnCount() const { return int(FColumns.size()); }
    const QStringList& Columns() const { return FColumns; }

    void LoadFromXML(const TxmlNode* ANode);

private:
    QString FName;
    bool FHasAction = false;
    std::vector<std::unique_ptr<TRTProperty>> FProperties;
    QStringList FStrings;
    QStringList FColumns;
};

class TRTForm {
public:
    const QString& Name() const { return FName; }
    const QString& Caption() const { return FCaption; }
    const QString& Hint() const { return FHint; }
    void SetName(const QString& AName) { FName = AName; }
    void SetCaption(const QString& ACaption) { FCaption = ACaption; }
    void SetHint(const QString& AHint) { FHint = AHint; }

    int ComponentCount() const { return int(FComponents.size()); }
    TRTComponent* Component(int AIndex) const { return FComponents.at(size_t(AIndex)).get(); }
    TRTComponent* FindComponent(const QString& AComponentName) const;

    void LoadFromXML(const TxmlNode* ANode);

private:
    QString FName;
    QString FCaption;
    QString FHint;
    std::vector<std::unique_ptr<TRTComponent>> FComponents;
};

class TRTFormCollection {
public:
    int FormCount() const { return int(FForms.size()); }
    TRTForm* Form(int AIndex) const { return FForms.at(size_t(AIndex)).get(); }
    TRTForm* FindForm(const QString& AFormName) const;
    void LoadFromXML(const TxmlNode* ANode);

private:
    std::vector<std::unique_ptr<TRTForm>> FForms;
};

class TRTStringProperty {
public:
    int Index() const { return FIndex; }
    const QString& Value() const { return FValue; }
    void SetIndex(int AIndex) { FIndex = AIndex; }
    void SetValue(const QString& AValue) { FValue = AValue; }
    void LoadFromXML(const TxmlNode* ANode);

private:
    int FIndex = -1;
    QString FValue;
};

class TRTStringCategory {
public:
    const QString& Name() const { return FName; }
    int StringCount() const { return int(FStrings.size()); }
    // By position, from 0, in file order.
    TRTStringProperty* String(int AIndex) const { return FStrings.at(size_t(AIndex)).get(); }
    // The first string whose index attribute equals AIndex, or null.
    TRTStringProperty* FindStringByIndex(int AIndex) const;
    void LoadFromXML(const TxmlNode* ANode);

private:
    QString FName;
    std::vector<std::unique_ptr<TRTStringProperty>> FStrings;
};

class TRTStringCollection {
public:
    int CategoryCount() const { return int(FCategories.size()); }
    TRTStringCategory* Category(int AIndex) const { return FCategories.at(size_t(AIndex)).get(); }
    TRTStringCategory* FindCategory(const QString& AName) const;
    void LoadFromXML(const TxmlNode* ANode);

private:
    std::vector<std::unique_ptr<TRTStringCategory>> FCategories;
};

// One language file read into memory.
class TRTTranslationManager {
public:
    TRTTranslationManager();
    ~TRTTranslationManager();

    const QString& Filename() const { return FFilename; }
    const QString& Name() const { return FName; }
    const QString& Author() const { return FAuthor; }
    const QString& Language() const { return FLanguage; }
    const QString& Modified() const { return FModified; }
    TRTFormCollection* FormCollection() const { return FFormCollection.get(); }
    TRTStringCollection* StringsCollection() const { return FStringsCollection.get(); }
    void SetFormCollection(std::unique_ptr<TRTFormCollection> AValue);
    void SetStringsCollection(std::unique_ptr<TRTStringCollection> AValue);

    // Replaces the content with the file's. Raises EVLKException when the file cannot be read or
    // is not well-formed; sections that are missing read as empty.
    void LoadFromFile(const QString& AFilename);
    // The text, or empty when the category or the index is missing.
    QString GetString(const QString& ACategory, int AIndex) const;
    // Applies this file's texts to the named objects below AComponent (action-linked ones first):
    // properties by name, string lists and column captions. It sets neither the form's caption nor
    // its hint, and a value that cannot be set raises EVLKException.
    void Translate(QObject* AComponent) const;

private:
    QString FFilename;
    QString FName;
    QString FAuthor;
    QString FLanguage;
    QString FModified;
    std::unique_ptr<TRTFormCollection> FFormCollection;
    std::unique_ptr<TRTStringCollection> FStringsCollection;
};
