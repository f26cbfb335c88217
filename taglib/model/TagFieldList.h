#pragma once

#include "foundation/IntegerList.h" // EListError, the lists' shared index error

#include <QList>

class TDRVAbstractTagField;

// A tag's list of fields. Most tags let the list own (and delete) its fields; the ID3v1 tag keeps
// its fixed fields as members and lists them without handing them over, hence the flag.
// Index errors raise EListError rather than reading outside the list.
class TagFieldList {
public:
    explicit TagFieldList(bool ownsFields = true)
        : m_ownsFields(ownsFields)
    {
    }
    ~TagFieldList();
    TagFieldList(const TagFieldList&) = delete;
    TagFieldList& operator=(const TagFieldList&) = delete;

    bool ownsFields() const { return m_ownsFields; }
    int count() const { return int(m_fields.size()); }
    bool isEmpty() const { return m_fields.isEmpty(); }

    // The field at index; raises EListError "List index out of bounds (%d)" outside the list.
    TDRVAbstractTagField* at(int index) const;
    // The field at index, nullptr outside the list.
    TDRVAbstractTagField* value(int index) const;
    int indexOf(const TDRVAbstractTagField* field) const;

    // Appends (taking ownership when the list owns its fields); answers the new index.
    int add(TDRVAbstractTagField* field);
    void insert(int index, TDRVAbstractTagField* field);
    // Removes the entry, deleting the field when the list owns it.
    void removeAt(int index);
    // Removes the entry and hands the field to the caller, never deleting it.
    TDRVAbstractTagField* take(int index);
    // Removes every entry, deleting the fields when the list owns them.
    void clear();

    QList<TDRVAbstractTagField*>::const_iterator begin() const { return m_fields.cbegin(); }
    QList<TDRVAbstractTagField*>::const_iterator end() const { return m_fields.cend(); }

private:
    void checkIndex(int index, int limit) const;

    QList<TDRVAbstractTagField*> m_fields;
    bool m_ownsFields;
};
