#pragma once

#include <QMetaProperty>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class QObject;

// One declared property (Q_PROPERTY) of one object, read and written by name through the
// meta-object system.
class TrtProperty {
public:
    TrtProperty(QObject* AObject, const QMetaProperty& AProperty)
        : FObject(AObject)
        , FProperty(AProperty)
    {
    }

    QString Name() const { return QString::fromLatin1(FProperty.name()); }
    // The property's meta-type id.
    int Kind() const { return FProperty.metaType().id(); }
    bool ReadOnly() const { return !FProperty.isWritable(); }
    bool IsStored() const { return FProperty.isStored(); }
    // Names of the values of an enumeration or flag property; empty for other properties.
    QStringList EnumNames() const;

    QVariant Value() const;
    // Raises EVLKException when the value does not fit or the property cannot be written.
    void SetValue(const QVariant& AValue);
    // Enumerations by the name of their value, flags as "[name,name]", anything else as text.
    QString AsString() const;
    void SetAsString(const QString& AValue);
    int AsInteger() const { return Value().toInt(); }
    double AsFloat() const { return Value().toDouble(); }
    // The object an object-valued property holds, or null.
    QObject* AsObject() const;

private:
    QPointer<QObject> FObject;
    QMetaProperty FProperty;
};

// Name-based access to the declared properties of one object. Names compare without regard to
// case; properties whose lower-cased names are stop names are left out of the visible list.
class TrtWrapper {
public:
    explicit TrtWrapper(QObject* AObject);
    ~TrtWrapper();
    TrtWrapper(const TrtWrapper&) = delete;
    TrtWrapper& operator=(const TrtWrapper&) = delete;

    // Whether the object declares the property, whatever the stop names.
    bool HasProperty(const QString& PropertyName) const;
    // The visible property of that name, or null.
    TrtProperty* Property(const QString& AName);
    TrtProperty* Property(int AIndex);
    int Count() const { return int(FVisible.size()); }
    int AllCount() const;

    QObject* ObjInstance() const { return FObject; }
    void SetObjInstance(QObject* AObject);
    const QStringList& StopNames() const { return FStopNames; }
    void SetStopNames(const QStringList& ANames);

private:
    void rebuild();

    QPointer<QObject> FObject;
    QStringList FStopNames;
    // Meta-property indices of the visible properties, sorted by name.
    std::vector<int> FVisible;
    // Made on first request; owned.
    std::vector<std::unique_ptr<TrtProperty>> FPropertyList;
};
