// Field lists given as text, and field-type tests.
#include "ToolCtrlsGx.h"
#include "platform/db/DataSet.h"
#include <QObject>

bool IsNumberFieldType(TFieldType fieldType)
{
    switch (fieldType) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
        return true;
    default:
        return false;
    }
}

// Splits at ";" and trims each part, dropping empty ones, so " a; ;b " gives "a" and "b".
QStringList ExtractFieldNamesGx(const QString& names)
{
    QStringList out;
    for (const QString& part : names.split(u';')) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            out << name;
    }
    return out;
}

void GetFieldsByNames(TFieldsArrGx* list, TDataSet* dataSet, const QObject* component, const QString& names)
{
    // The fields are gathered here first, so list stays untouched when a later name is missing and
    // the error is thrown.
    TFieldsArrGx found;
    for (const QString& name : ExtractFieldNamesGx(names)) {
        TField* field = dataSet->FindField(name);
        if (!field) {
            QString message = QString::fromUtf8(DBText::FieldNotFound).arg(name);
            // The component's object name, when it has one, leads the message as "name: ".
            if (component && !component->objectName().isEmpty())
                message = component->objectName() + QStringLiteral(": ") + message;
            throw EDatabaseError(message);
        }
        found.push_back(field);
    }
    // With a null list the call only checks that every name exists.
    if (list)
        list->insert(list->end(), found.begin(), found.end());
}

TFieldsArrGx FieldsToArray(TDataSet* dataSet, const QObject* component, const QString& names)
{
    TFieldsArrGx out;
    GetFieldsByNames(&out, dataSet, component, names);
    return out;
}

void SetFieldsValue(TDataSet* dataSet, const QString& names, const Variant& value)
{
    const std::vector<TField*> fields = dataSet->GetFieldList(names);
    // A null value clears every field named.
    if (value.IsNull()) {
        for (TField* f : fields)
            f->Clear();
        return;
    }
    if (!value.IsArray()) {
        // A value that is not an array needs exactly one field.
        if (fields.size() != 1)
            throw EVariantError(QStringLiteral("Variant is not an array"));
        fields.front()->SetValue(value);
        return;
    }
    // Field i takes array item low bound + i, so a 1-based array of two gives items 1 and 2.
    for (size_t i = 0; i < fields.size(); ++i)
        fields[i]->SetValue(value.ArrayItem(value.ArrayLowBound() + int(i)));
}
