#include <QvImgZunt/swf/SWFDefineButton2.h>

using namespace win;

namespace {

constexpr BYTE kTrackAsButton = 0;
constexpr BYTE kEndOfRecords = 0;
constexpr WORD kOffsetFieldSize = 2;     // ActionOffset and each condition's size count themselves
constexpr WORD kLastCondActionSize = 0;

} // namespace

SWFDefineButton2::SWFDefineButton2() : SWFTag(kCode) {}

void SWFDefineButton2::AddRecord(WORD characterId, WORD depth, BYTE stateFlags, LONG x, LONG y)
{
    SWFButton record;
    record.Set(characterId, depth, stateFlags);
    record.SetTranslate(x, y);
    m_records.push_back(record);
}

void SWFDefineButton2::AddCondAction(WORD condition, SWFAction* action)
{
    for (SWFButtonCondAction& existing : m_condActions) {
        if (existing.GetCondition() == condition) {
            existing.AddAction(action);
            return;
        }
    }
    SWFButtonCondAction added;
    added.Set(condition, action);
    m_condActions.push_back(added);
}

// The action offset is written even for a button without records, so that such a button is
// still a well-formed tag.
void SWFDefineButton2::Write()
{
    std::vector<BYTE> records;
    for (SWFButton& record : m_records)
        record.WriteTo(records, true);
    PutUI16(m_id);
    PutUI8(kTrackAsButton);
    WORD offset = m_condActions.empty() ? 0 : static_cast<WORD>(kOffsetFieldSize + records.size() + 1);
    PutUI16(offset);
    PutBytes(records);
    PutUI8(kEndOfRecords);
    for (size_t i = 0; i < m_condActions.size(); ++i) {
        DWORD length = m_condActions[i].GetLength(true);
        bool last = i + 1 == m_condActions.size();
        PutUI16(last ? kLastCondActionSize : static_cast<WORD>(length + kOffsetFieldSize));
        m_condActions[i].WriteTo(m_body, false);
    }
}
