/*
 * Builds a data packet from a data set. GetContent opens the data set if it is closed, rewinds it,
 * and copies up to count rows of its data fields into new packet content. A closed TADOQuery is
 * the exception: it fills the content itself. ContentFromDataSet copies the field definitions
 * before the rows and keeps the data set's controls disabled while it reads.
 */
#include "Provider.h"
#include "ADOQuery.h"

TDataPacket TDataSetProvider::GetRecords(int count) { return TDataPacket(GetContent(count)); }

TPacketContentPtr TDataSetProvider::GetContent(int count)
{
    if (!m_dataSet)
        DatabaseError(QString::fromUtf8(DBText::MissingDataPacket));
    // A closed query is read straight into the packet: the fields and rows it would load.
    if (auto* query = dynamic_cast<TADOQuery*>(m_dataSet); query && !query->Active())
        return query->ReadContent(count);
    if (!m_dataSet->Active())
        m_dataSet->Open();
    // Rewinds a data set that was already open, so the copy starts at its first row wherever it
    // was positioned.
    m_dataSet->First();
    return ContentFromDataSet(m_dataSet, count);
}

TDataPacket TDataSetProvider::PacketFromDataSet(TDataSet* ds, int count) { return TDataPacket(ContentFromDataSet(ds, count)); }

TPacketContentPtr TDataSetProvider::ContentFromDataSet(TDataSet* ds, int count)
{
    TFieldDefs defs;
    std::vector<TField*> fields;
    for (TField* f : ds->Fields()) {
        if (f->FieldKind() != fkData)
            continue;
        fields.push_back(f);
        TFieldDef& d = defs.Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
        if (const TFieldDef* src = ds->FieldDefs().Find(f->FieldName()))
            d.SetPrecision(src->Precision());
    }
    auto c = std::make_shared<TPacketContent>(defs);
    ds->DisableControls();
    try {
        int n = 0;
        // A negative count reads every remaining row. A count of 0 reads none, which leaves field
        // definitions but no rows.
        while (!ds->Eof() && (count < 0 || n < count)) {
            TRowStore::NewRow to(c->values);
            for (TField* f : fields)
                to.Put(f->Value());
            to.Done();
            ++n;
            ds->Next();
        }
    } catch (...) {
        ds->EnableControls();
        throw;
    }
    ds->EnableControls();
    return c;
}
