#include "cli/JournalEventText.h"

std::string DescribeJournalEvent(const CJournalEvent& event) {
    switch (event.nKind) {
    case JournalEventKind::CannotRewrite:
        return event.strError + "; the blocks of this run could not be kept there";
    case JournalEventKind::CannotTrust:
        return event.strError + "; the blocks kept there cannot be trusted. Move it away, or run "
                                "with --fresh to replace it";
    case JournalEventKind::NewerFormat:
        return event.strError + "; it is left as it is. Use a newer Veltrin, another --out "
                                "folder, or run with --fresh to replace it";
    case JournalEventKind::TornLastBlock:
        return event.path.string() +
               ": the last block was cut short (the run before was stopped while keeping it); "
               "it is requested again";
    case JournalEventKind::AppendFailed:
        return event.strError + "; the dump goes on, but a run stopped from here on starts "
                                "again from the blocks kept so far";
    case JournalEventKind::CompactFailed:
    case JournalEventKind::Recreated:
        break;
    }
    return event.strError;
}
