#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <utility>

struct _xmlNode;
struct XmlDocumentData;
struct XslStylesheetData;

// Makes libxml2 and libxslt ready for use from any thread; cheap after the first call.
void initXmlLibraries();

// One node of a loaded document. A node keeps its document alive, so it stays valid after the
// XmlDocument object that handed it out is gone; a null node answers every question with nothing.
class XmlNode {
public:
    enum NodeType { Null, Element, Attribute, Text, CData, Comment, ProcessingInstruction, Other };

    XmlNode() = default;

    bool isNull() const { return m_node == nullptr; }
    NodeType nodeType() const;
    // The qualified name as written; "#text", "#cdata-section" or "#comment" for those nodes.
    QString nodeName() const;
    // All character data below the node in document order (the node's own value for text nodes).
    QString text() const;
    XmlNode parentNode() const;
    QList<XmlNode> childNodes() const;
    XmlNode firstChild() const;
    bool hasAttribute(const QString& name) const;
    QString attribute(const QString& name) const;
    // Name and value of every attribute, in document order.
    QList<std::pair<QString, QString>> attributes() const;
    // XPath 1.0 with this node as the context node; an invalid expression selects nothing.
    QList<XmlNode> selectNodes(const QString& xpath) const;
    XmlNode selectSingleNode(const QString& xpath) const;
    // The node and everything below it as XML text.
    QString xml() const;

private:
    friend class XmlDocument;
    XmlNode(std::shared_ptr<XmlDocumentData> doc, _xmlNode* node)
        : m_doc(std::move(doc))
        , m_node(node)
    {
    }
    static QList<XmlNode> select(
        const std::shared_ptr<XmlDocumentData>& doc, _xmlNode* context, const QString& xpath);

    std::shared_ptr<XmlDocumentData> m_doc;
    _xmlNode* m_node = nullptr;
};

// A DOM document that loads synchronously from a file or a text and can be saved again.
class XmlDocument {
public:
    XmlDocument();
    ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // Off by default: text nodes made only of white space are dropped while loading.
    bool preserveWhiteSpace() const { return m_preserveWhiteSpace; }
    void setPreserveWhiteSpace(bool on) { m_preserveWhiteSpace = on; }

    // Replace the content; false (and an empty document) when the input is not well-formed.
    // A file is read in the encoding its declaration names; a text is taken as it is.
    bool load(const QString& fileName);
    bool loadXML(const QString& text);
    // Writes the document in the encoding its declaration names (UTF-8 without one).
    bool save(const QString& fileName) const;
    QString xml() const;

    bool isEmpty() const;
    XmlNode documentElement() const;
    QList<XmlNode> selectNodes(const QString& xpath) const;
    XmlNode selectSingleNode(const QString& xpath) const;
    // Why the last load failed, empty after a successful one.
    QString parseError() const { return m_parseError; }

private:
    friend class XslTemplate;
    friend class XslProcessor;
    bool loadBytes(const QByteArray& bytes, const QString& url, bool textInput);

    std::shared_ptr<XmlDocumentData> m_data;
    bool m_preserveWhiteSpace = false;
    QString m_parseError;
};

class XslProcessor;

// A compiled XSLT 1.0 stylesheet; one template may make any number of processors.
class XslTemplate {
public:
    XslTemplate();
    ~XslTemplate();
    XslTemplate(const XslTemplate&) = delete;
    XslTemplate& operator=(const XslTemplate&) = delete;

    // False when the document is not a usable stylesheet.
    bool setStylesheet(const XmlDocument& stylesheet);
    // Null without a stylesheet.
    std::unique_ptr<XslProcessor> createProcessor() const;
    QString errorText() const { return m_error; }

private:
    std::shared_ptr<XslStylesheetData> m_data;
    QString m_error;
};

// One transformation: input document in, output text out.
class XslProcessor {
public:
    ~XslProcessor();
    XslProcessor(const XslProcessor&) = delete;
    XslProcessor& operator=(const XslProcessor&) = delete;

    void setInput(const XmlDocument& input);
    bool transform();
    QString output() const { return m_output; }
    QString errorText() const { return m_error; }

private:
    friend class XslTemplate;
    explicit XslProcessor(std::shared_ptr<XslStylesheetData> style)
        : m_style(std::move(style))
    {
    }

    std::shared_ptr<XslStylesheetData> m_style;
    std::shared_ptr<XmlDocumentData> m_input;
    QString m_output;
    QString m_error;
};

// The one place where XML documents and stylesheet objects are made. Every operation answers
// null instead of failing; the versions the callers ask for are all served by the same library.
class TMSXMLHelper {
public:
    TMSXMLHelper() = delete;

    static std::unique_ptr<XmlDocument> NewXMLDoc(bool AForceV40);
    static std::unique_ptr<XmlDocument> NewFreeThreadedDoc();
    static std::unique_ptr<XslTemplate> NewXSLTemplate();
    static bool FunctionsAvailable();
};
