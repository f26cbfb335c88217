/*
 * Supplies behaviour shared by tag fields: the case-insensitive key comparison, a key's XML name,
 * the base field's defaults and its class name for display. It also gives the text and integer
 * fields their value handling, existence tests, display lines and XML lines. A text field exists
 * when it is not empty and an integer field when it is above 0; ToXML of either gives "" for a
 * field that does not exist.
 */
#include "taglib/model/DRVAbstractTagField.h"

#include "foundation/DRVXMLHelper.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

bool SameTagKey(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString TagFieldXMLName(const QString& AKey)
{
    return TDRVXMLHelper::PrepareXMLString(AKey.toUpper());
}

TDRVAbstractTagField::TDRVAbstractTagField(const QString& AKey, bool AExists)
    : FExists(AExists)
    , FKey(AKey)
{
}

TDRVAbstractTagField::~TDRVAbstractTagField() = default;

void TDRVAbstractTagField::Clear() { }

int TDRVAbstractTagField::GetFrameSize() const
{
    return 0;
}

QString TDRVAbstractTagField::ClassName() const
{
    // typeid on *this yields the most derived type. __cxa_demangle returns a malloc'd buffer,
    // hence free as the deleter, and when demangling fails the mangled name is printed.
    const char* mangled = typeid(*this).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
}

void TDRVAbstractTextField::SetValue(const QString& AValue)
{
    FContent = AValue;
}

bool TDRVAbstractTextField::GetExists() const
{
    return !FContent.isEmpty();
}

QString TDRVAbstractTextField::ToString() const
{
    return QStringLiteral("Key: %1, Content: %2, Class: %3, Exists: %4")
        .arg(Key(), FContent, ClassName(), Exists() ? QStringLiteral("-1") : QStringLiteral("0"));
}

QString TDRVAbstractTextField::ToXML() const
{
    if (!Exists())
        return QString();
    return QStringLiteral("  <TagField name=\"%1\" content=\"%2\"/>")
        .arg(TagFieldXMLName(Key()), TDRVXMLHelper::PrepareXMLString(FContent));
}

void TDRVAbstractValueField::SetValueAsString(const QString& AValue)
{
    bool ok = false;
    // Base-10 parsing rejects "" and "7/12", which store -1, while "07" stores 7. Both 0 and -1
    // leave GetExists false.
    const int value = AValue.toInt(&ok, 10);
    FContent = ok ? value : -1;
}

bool TDRVAbstractValueField::GetExists() const
{
    return FContent > 0;
}

QString TDRVAbstractValueField::ToString() const
{
    return QStringLiteral("Key: %1, Content: %2, Class: %3, Exists: %4")
        .arg(Key(), QString::number(FContent), ClassName(),
            Exists() ? QStringLiteral("-1") : QStringLiteral("0"));
}

QString TDRVAbstractValueField::ToXML() const
{
    if (!Exists())
        return QString();
    return QStringLiteral("  <TagField name=\"%1\" content=\"%2\"/>")
        .arg(TagFieldXMLName(Key()), QString::number(FContent));
}
