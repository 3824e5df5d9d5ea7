#pragma once
// Postings with and without what they keep of the rows they read: posting_lookups_switch.cpp
// gives PostingsKeepLookups() in place of the program's (platform/rtl/Replaceable.h).
namespace dpxtest {

// While it lives, postings keep their lookups or not, as told; then as before.
class KeepPostingLookups {
public:
    explicit KeepPostingLookups(bool keep);
    ~KeepPostingLookups();
    KeepPostingLookups(const KeepPostingLookups&) = delete;
    KeepPostingLookups& operator=(const KeepPostingLookups&) = delete;

private:
    bool m_before;
};

} // namespace dpxtest
