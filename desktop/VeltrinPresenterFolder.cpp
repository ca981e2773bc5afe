// The presenter's output folder: the journal that follows it, the title that
// names it, its choice on the File menu, the checks before a receive writes
// into it, and the images written at a receive's end.
#include "desktop/ReceiveEndText.h"
#include "desktop/VeltrinPresenter.h"
#include "desktop/ViewJournal.h"
#include "res/Resource.h"
#include "res/StringTable.h"
#include "rom/OutputFolderCheck.h"
#include "rom/Utf8Path.h"
#include "rom/VeltrinDoc.h"

#include <system_error>
#include <utility>

namespace {

bool HoldsAnyBlock(const CVeltrinDoc& doc) {
    for (RomArea area = 0; area < ROM_AREA_COUNT; ++area) {
        for (std::uint8_t i = 0; i < GetAreaBlockCount(area); ++i) {
            if (doc.HasBlock(MakeBlockCode(area, i))) {
                return true;
            }
        }
    }
    return false;
}

void DropAllBlocks(CVeltrinDoc& doc) {
    for (RomArea area = 0; area < ROM_AREA_COUNT; ++area) {
        for (std::uint8_t i = 0; i < GetAreaBlockCount(area); ++i) {
            doc.StoreBlock(MakeBlockCode(area, i), {});
        }
    }
}

} // namespace

std::filesystem::path CVeltrinPresenter::GetOutputFolder() const {
    const std::filesystem::path& dir = m_doc.GetOutputDirectory();
    if (!dir.empty()) {
        return dir;
    }
    std::error_code error;
    std::filesystem::path current = std::filesystem::current_path(error);
    return error ? std::filesystem::path(".") : current;
}

void CVeltrinPresenter::OpenJournal() {
    m_form.ShowTitle(FormatResString(IDS_TITLE_FOLDER, {PathToUtf8(GetOutputFolder())}));
    m_pJournal = std::make_unique<CViewJournal>(*this);
    m_pJournal->Open();
}

void CVeltrinPresenter::FinishJournal() {
    m_pJournal.reset(); // compacted, the folder let go
}

void CVeltrinPresenter::OnChooseOutputFolder() {
    if (!IsCommandEnabled(ID_CHOOSE_FOLDER)) {
        return;
    }
    const std::optional<std::filesystem::path> dir = m_form.ChooseFolder(GetOutputFolder());
    if (!dir) {
        return;
    }
    // Blocks the old folder's journal keeps are not lost; others would be.
    const bool bKept = m_pJournal && m_pJournal->GetSession().IsInUse();
    if (!bKept && HoldsAnyBlock(m_doc) &&
        m_form.AskQuestion(LoadResString(IDS_FOLDER_DROPS_BLOCKS), DesktopAnswer::No) !=
            DesktopAnswer::Yes) {
        return;
    }
    m_form.CloseIdentify(); // it speaks of the old folder's blocks
    FinishJournal();
    DropAllBlocks(m_doc);
    m_doc.SetOutputDirectory(*dir);
    m_form.RedrawMap();
    OpenJournal();
}

bool CVeltrinPresenter::IsOutputFolderHeldElsewhere() {
    if (!m_pJournal || !m_pJournal->GetSession().IsFolderInUse()) {
        return false;
    }
    if (m_form.AskQuestion(
            FormatResString(IDS_FOLDER_IN_USE_CHOOSE, {m_pJournal->GetSession().GetError()}),
            DesktopAnswer::Yes) == DesktopAnswer::Yes) {
        OnChooseOutputFolder();
    }
    return true;
}

bool CVeltrinPresenter::CheckReceiveFolder(const std::vector<RomFileType>& fileTypes) {
    std::string strError;
    if (!CheckOutputFolder(GetOutputFolder(), fileTypes, strError)) {
        m_form.ShowMessageBox(FormatResString(IDS_FOLDER_UNWRITABLE, {strError}),
                              MessageTone::Warning);
        return false;
    }
    return true;
}

void CVeltrinPresenter::ReceiveRom(const std::vector<RomFileType>& fileTypes) {
    m_receiveTypes = fileTypes;
    CTransferController::ReceiveRom(fileTypes);
}

void CVeltrinPresenter::FinishTransfer() {
    CReceiveEnd end;
    end.folder = GetOutputFolder();
    // Each failure is said by the document's save-failure handler as it happens.
    for (const RomFileType type : std::exchange(m_receiveTypes, {})) {
        (m_doc.WriteRomFile(type) ? end.written : end.failed).push_back(GetRomFileName(type));
    }
    if (m_pJournal && m_pJournal->GetSession().IsInUse()) {
        end.journal = m_pJournal->GetSession().GetPath();
    }
    SayTraceFailure(); // once, before the end that repeats it
    if (m_fnGetTraceFailure) {
        end.strTraceFailure = m_fnGetTraceFailure();
    }
    m_form.ShowMessageBox(FormatReceiveEndText(end),
                          end.failed.empty() ? MessageTone::Plain : MessageTone::Warning);
    OnTransferEnded(end.failed.empty() ? TransferEnd::Completed : TransferEnd::FileNotWritten);
}
