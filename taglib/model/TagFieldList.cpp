/*
 * Holds fields as raw pointers in a QList and deletes them only when the list was built as their
 * owner, in removeAt, clear and the destructor. Bounds-checked operations go through checkIndex,
 * which throws EListError. value is the lookup that does not throw.
 */
#include "taglib/model/TagFieldList.h"

#include "taglib/model/DRVAbstractTagField.h"

TagFieldList::~TagFieldList()
{
    clear();
}

void TagFieldList::checkIndex(int index, int limit) const
{
    // The limit is count for access and count + 1 for insert, so inserting at the end is allowed.
    if (index < 0 || index >= limit)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

TDRVAbstractTagField* TagFieldList::at(int index) const
{
    checkIndex(index, count());
    return m_fields.at(index);
}

TDRVAbstractTagField* TagFieldList::value(int index) const
{
    return (index >= 0 && index < count()) ? m_fields.at(index) : nullptr;
}

int TagFieldList::indexOf(const TDRVAbstractTagField* field) const
{
    // Answers -1 when the field is not listed.
    return int(m_fields.indexOf(const_cast<TDRVAbstractTagField*>(field)));
}

int TagFieldList::add(TDRVAbstractTagField* field)
{
    m_fields.append(field);
    return count() - 1;
}

void TagFieldList::insert(int index, TDRVAbstractTagField* field)
{
    checkIndex(index, count() + 1);
    m_fields.insert(index, field);
}

void TagFieldList::removeAt(int index)
{
    // take checks the index first, so an invalid index throws before anything is deleted.
    TDRVAbstractTagField* field = take(index);
    if (m_ownsFields)
        delete field;
}

TDRVAbstractTagField* TagFieldList::take(int index)
{
    checkIndex(index, count());
    return m_fields.takeAt(index);
}

void TagFieldList::clear()
{
    // Detach first so that a field's destructor never sees a half-emptied list.
    QList<TDRVAbstractTagField*> fields;
    fields.swap(m_fields);
    if (m_ownsFields)
        qDeleteAll(fields);
}
