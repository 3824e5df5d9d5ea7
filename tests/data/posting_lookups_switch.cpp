// Whether postings keep their lookups, in the data tests (posting_lookups_switch.h).
#include "posting_lookups_switch.h"
#include "data/PostingLookups.h"
#include <atomic>

namespace {

std::atomic<bool> keepLookups{true};

} // namespace

dpxtest::KeepPostingLookups::KeepPostingLookups(bool keep) : m_before(keepLookups.exchange(keep)) {}
dpxtest::KeepPostingLookups::~KeepPostingLookups() { keepLookups = m_before; }

bool PostingsKeepLookups() { return keepLookups; }
