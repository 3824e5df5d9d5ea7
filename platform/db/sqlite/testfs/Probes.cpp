/*
 * Gives tests the private state of a write queue and an engine: the queue's sleep word and count
 * of wake-ups, the engine's three counts, and a setter for the queue's longest unwoken sleep.
 */
#include "Probes.h"

namespace sqlitedb::testfs {

const void* QueueProbe::SleepWord(const WriteQueue& q)
{
    return q.m_page ? q.word(WriteQueue::kBellAt) : nullptr;
}

int QueueProbe::Wakeups(const WriteQueue& q) { return q.m_wakeups; }

void QueueProbe::SetLongestSleepMs(WriteQueue& q, int ms) { q.m_longestSleepMs = ms; }

quint64 EngineProbe::Prepares(const SqliteEngine& engine) { return engine.m_prepares; }

quint64 EngineProbe::Translations(const SqliteEngine& engine) { return engine.m_translations; }

quint64 EngineProbe::BoundAsWritten(const SqliteEngine& engine) { return engine.m_boundAsWritten; }

} // namespace sqlitedb::testfs
