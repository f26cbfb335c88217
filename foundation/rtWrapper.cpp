/*
 * Wraps one QObject's declared properties for access by name or by position. TrtWrapper collects
 * the meta-property indices whose names are not stop names and sorts them by name without regard
 * to case. It creates a TrtProperty for a position only when that position is first asked for, and
 * keeps it until the next rebuild. TrtProperty reads and writes through QMetaProperty, converting
 * values to the property's type and turning enumerations and flags to and from their key names.
 * Both hold the object by QPointer, so a destroyed object reads as null instead of as a dangling
 * pointer.
 */
#include "foundation/rtWrapper.h"

#include "foundation/VLKException.h"

#include <QMetaEnum>
#include <QObject>

#include <algorithm>

QStringList TrtProperty::EnumNames() const
{
    QStringList names;
    if (!FProperty.isEnumType())
        return names;
    const QMetaEnum e = FProperty.enumerator();
    for (int i = 0; i < e.keyCount(); ++i)
        names.append(QString::fromLatin1(e.key(i)));
    return names;
}

QVariant TrtProperty::Value() const
{
    // FObject turns null once the object is destroyed, so the result is then an invalid QVariant.
    return FObject ? FProperty.read(FObject) : QVariant();
}

void TrtProperty::SetValue(const QVariant& AValue)
{
    if (!FObject)
        throw EVLKException(QStringLiteral("Property %1: the object is gone").arg(Name()));
    if (!FProperty.isWritable())
        throw EVLKException(QStringLiteral("Property %1 is read-only").arg(Name()));
    QVariant value = AValue;
    // The value is converted only when its type differs from the property's. A text "12" for an
    // int property becomes 12, while a text that cannot convert raises the exception.
    if (value.metaType() != FProperty.metaType() && !value.convert(FProperty.metaType()))
        throw EVLKException(QStringLiteral("Invalid value for property %1").arg(Name()));
    if (!FProperty.write(FObject, value))
        throw EVLKException(QStringLiteral("Invalid value for property %1").arg(Name()));
}

QString TrtProperty::AsString() const
{
    const QVariant value = Value();
    if (FProperty.isEnumType()) {
        const QMetaEnum e = FProperty.enumerator();
        const int number = value.toInt();
        // valueToKeys joins set flags with "|". For flags A and B set, this returns "[A,B]".
        if (e.isFlag())
            return QLatin1Char('[')
                + QString::fromLatin1(e.valueToKeys(number)).replace(QLatin1Char('|'), QLatin1Char(','))
                + QLatin1Char(']');
        // A number with no key gives an empty text.
        return QString::fromLatin1(e.valueToKey(number));
    }
    return value.toString();
}

void TrtProperty::SetAsString(const QString& AValue)
{
    if (!FProperty.isEnumType()) {
        SetValue(QVariant(AValue));
        return;
    }
    const QMetaEnum e = FProperty.enumerator();
    bool ok = false;
    int number = 0;
    // The flag form is the reverse of AsString. "[ A , B ]" loses its brackets and spaces and
    // becomes "A|B" for keysToValue. An empty list keeps 0 with ok true, so "[]" clears every
    // flag.
    if (e.isFlag()) {
        QString names = AValue.trimmed();
        if (names.startsWith(QLatin1Char('[')) && names.endsWith(QLatin1Char(']')))
            names = names.mid(1, names.size() - 2);
        QStringList parts = names.split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (QString& part : parts)
            part = part.trimmed();
        ok = true;
        if (!parts.isEmpty())
            number = e.keysToValue(parts.join(QLatin1Char('|')).toLatin1().constData(), &ok);
    } else {
        number = e.keyToValue(AValue.trimmed().toLatin1().constData(), &ok);
    }
    if (!ok)
        throw EVLKException(QStringLiteral("Invalid value \"%1\" for property %2").arg(AValue, Name()));
    // The enum is written as its plain int number.
    if (!FObject || !FProperty.isWritable() || !FProperty.write(FObject, number))
        throw EVLKException(QStringLiteral("Property %1 cannot be written").arg(Name()));
}

QObject* TrtProperty::AsObject() const
{
    const QVariant value = Value();
    // For a QObject-pointer type, the variant's data is the pointer itself, so constData is read
    // as a pointer to a pointer.
    if (value.metaType().flags() & QMetaType::PointerToQObject)
        return *static_cast<QObject* const*>(value.constData());
    return nullptr;
}

TrtWrapper::TrtWrapper(QObject* AObject)
    : FObject(AObject)
{
    rebuild();
}

TrtWrapper::~TrtWrapper() = default;

namespace {

bool declares(const QMetaObject* AMeta, QLatin1String AName)
{
    // propertyCount includes the properties inherited from base classes.
    for (int i = 0; i < AMeta->propertyCount(); ++i) {
        if (AName.compare(QLatin1String(AMeta->property(i).name()), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Language files name a control's texts "Caption" and "Hint"; Qt's controls keep them as these
// properties (buttons, labels and actions; group boxes and menus; windows). A property the object
// declares under the file's own name comes first.
std::vector<QLatin1String> holdersOf(const QString& AName)
{
    if (AName.compare(QLatin1String("Caption"), Qt::CaseInsensitive) == 0)
        return { QLatin1String("text"), QLatin1String("title"), QLatin1String("windowTitle") };
    if (AName.compare(QLatin1String("Hint"), Qt::CaseInsensitive) == 0)
        return { QLatin1String("toolTip") };
    return {};
}

} // namespace

bool TrtWrapper::HasProperty(const QString& PropertyName) const
{
    if (!FObject)
        return false;
    const QMetaObject* meta = FObject->metaObject();
    const QByteArray name = PropertyName.toLatin1();
    // The name the caller gives is checked first; only if it is absent are the fallback names
    // tried.
    if (declares(meta, QLatin1String(name)))
        return true;
    const auto holders = holdersOf(PropertyName);
    return std::any_of(holders.begin(), holders.end(), [meta](QLatin1String h) { return declares(meta, h); });
}

TrtProperty* TrtWrapper::Property(const QString& AName)
{
    // Searches only the visible list, so a declared property that is a stop name gives null here.
    const auto visible = [this](const QString& AWanted) -> TrtProperty* {
        for (int i = 0; i < Count(); ++i) {
            if (AWanted.compare(QLatin1String(FObject->metaObject()->property(FVisible[size_t(i)]).name()),
                    Qt::CaseInsensitive)
                == 0)
                return Property(i);
        }
        return nullptr;
    };
    if (!FObject)
        return nullptr;
    // A declared but hidden property returns null without trying the fallbacks. On a button,
    // "Caption" finds no declared "caption" and resolves to "text".
    if (declares(FObject->metaObject(), QLatin1String(AName.toLatin1())))
        return visible(AName);
    for (QLatin1String holder : holdersOf(AName)) {
        if (declares(FObject->metaObject(), holder))
            return visible(QString(holder));
    }
    return nullptr;
}

TrtProperty* TrtWrapper::Property(int AIndex)
{
    if (AIndex < 0 || AIndex >= Count() || !FObject)
        return nullptr;
    // The TrtProperty is made on first request and cached in the slot for that position.
    std::unique_ptr<TrtProperty>& slot = FPropertyList[size_t(AIndex)];
    if (!slot)
        slot = std::make_unique<TrtProperty>(
            FObject, FObject->metaObject()->property(FVisible[size_t(AIndex)]));
    return slot.get();
}

int TrtWrapper::AllCount() const
{
    return FObject ? FObject->metaObject()->propertyCount() : 0;
}

void TrtWrapper::SetObjInstance(QObject* AObject)
{
    // The rebuild frees every TrtProperty handed out before, so pointers obtained earlier must not
    // be used afterwards.
    FObject = AObject;
    rebuild();
}

void TrtWrapper::SetStopNames(const QStringList& ANames)
{
    // Stop names are stored lower-cased and compared with each property name lower-cased, so
    // "Name" also hides "name".
    FStopNames.clear();
    for (const QString& name : ANames)
        FStopNames.append(name.toLower());
    rebuild();
}

void TrtWrapper::rebuild()
{
    FVisible.clear();
    FPropertyList.clear();
    if (!FObject)
        return;
    const QMetaObject* meta = FObject->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        if (!FStopNames.contains(QString::fromLatin1(meta->property(i).name()).toLower()))
            FVisible.push_back(i);
    }
    // The sort gives Property(int) its order; that order is independent of declaration order.
    std::sort(FVisible.begin(), FVisible.end(), [meta](int a, int b) {
        return QString::fromLatin1(meta->property(a).name())
                   .compare(QString::fromLatin1(meta->property(b).name()), Qt::CaseInsensitive)
            < 0;
    });
    // One empty slot per visible property, filled by Property(int).
    FPropertyList.resize(FVisible.size());
}
