#pragma once
// The test file system's look inside the embedded engine (test programs only, never the shipped
// program): what a test of the write queue or of the statement cache reads of their state.
#include "platform/db/sqlite/SqliteEngine.h"
#include "platform/db/sqlite/WriteQueue.h"

namespace sqlitedb::testfs {

struct QueueProbe {
    // The word a waiter of queue q sleeps on, where q has the queue's page mapped (null when it
    // has none).
    static const void* SleepWord(const WriteQueue& q);
    // q's own record: how often its sleeps were ended by another client's ring (the end of a
    // turn ahead of it), not by running out.
    static int Wakeups(const WriteQueue& q);
    // The longest a waiter of q sleeps unwoken before it looks at its turn again, made longer
    // than WriteQueue::kLongestSleepMs by a test that must see a waiter woken rather than looking.
    static void SetLongestSleepMs(WriteQueue& q, int ms);
};

struct EngineProbe {
    // How many statements engine has prepared (a statement's shape or its text).
    static quint64 Prepares(const SqliteEngine& engine);
    // How many statements engine has translated (texts not found among its translations).
    static quint64 Translations(const SqliteEngine& engine);
    // How many statements with their values apart engine has run as their texts with the values
    // written in (no prepared statement of theirs took the values).
    static quint64 BoundAsWritten(const SqliteEngine& engine);
};

} // namespace sqlitedb::testfs
