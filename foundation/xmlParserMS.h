#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// One element of a tree read by TxmlParserMS: its name, its attributes, the character data
// directly inside it and its child elements, which it owns.
class TxmlNode {
public:
    TxmlNode() = default;
    ~TxmlNode();
    TxmlNode(const TxmlNode&) = delete;
    TxmlNode& operator=(const TxmlNode&) = delete;

    const QString& Name() const { return FName; }
    const QString& Value() const { return FValue; }
    TxmlNode* Parent() const { return FParent; }
    // Entries "name=value" in document order.
    const QStringList& Attr() const { return FAttr; }

    void SetName(const QString& AName) { FName = AName; }
    void SetValue(const QString& AValue) { FValue = AValue; }
    void AppendValue(const QString& AText) { FValue += AText; }

    // Takes ownership of ANode.
    void AddChild(TxmlNode* ANode);
    // The first child whose name matches with ASCII letters compared without case; null if none.
    TxmlNode* ChildByName(const QString& AName) const;
    // 1-based; a position outside the children raises the list index error.
    TxmlNode* GetChild(int index) const;
    int GetChildrenCount() const { return int(FNodes.size()); }
    int GetNodeCount() const { return GetChildrenCount(); }

    // Names compare without case; a missing attribute reads as empty text.
    void GetAttributeValue(const QString& name, QString& value) const;
    QString GetAttributeValue(const QString& name) const;
    // An empty value removes the attribute.
    void SetAttributeValue(const QString& name, const QString& value);
    int GetAttributesCount() const { return int(FAttr.size()); }

private:
    int attributeIndex(const QString& name) const;

    QString FName;
    QString FValue;
    TxmlNode* FParent = nullptr;
    QStringList FAttr;
    std::vector<std::unique_ptr<TxmlNode>> FNodes;
};

// Builds element trees from the events of libxml2's SAX2 reader. A text that is not
// well-formed gives no tree; the reason is kept in Error().
class TxmlParserMS {
public:
    TxmlParserMS();
    ~TxmlParserMS();
    TxmlParserMS(const TxmlParserMS&) = delete;
    TxmlParserMS& operator=(const TxmlParserMS&) = delete;

    // The root of a new tree owned by the caller, or null.
    std::unique_ptr<TxmlNode> Parse(const QString& XML);
    // The same for a local file, read in the encoding its declaration names.
    std::unique_ptr<TxmlNode> ParseURL(const QString& url);
    // Ends the parser's use; later parses give no tree.
    void FreeDocument();

    QString Error() const { return FError; }

    // Called by the reader's callbacks.
    struct Events;

private:
    std::unique_ptr<TxmlNode> run(const QByteArray& bytes, const QString& url, bool textInput);

    bool FReaderHeld = true;
    std::unique_ptr<TxmlNode> XDoc;
    TxmlNode* Ex = nullptr;
    QString FError;
    bool FHandlerFailed = false;
};
