#pragma once
// The CLI's words for what happened to the receive's block journal.

#include "dump/ReceiveJournal.h"

#include <string>

// The message for the event, saying what it means for the run and how to go on.
std::string DescribeJournalEvent(const CJournalEvent& event);
