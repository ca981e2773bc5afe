// Every text of the desktop application in both languages: the string table,
// the menu and the dialog templates. An English text that is missing or
// empty, that lost a figure (%n) or a line of the Japanese, or a menu entry
// that lost its mnemonic or its "...", shows up here before a window shows it
// blank or cut.

#include "res/DialogTemplate.h"
#include "res/MainFrameResource.h"
#include "res/Resource.h"
#include "res/StringTable.h"
#include "rom/VeltrinDoc.h"
#include "transfer/TransferController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <set>
#include <string>

namespace {

// The figures a text names: {"%1", "%2"} for "%2 of %1".
std::set<std::string> GetFigures(const std::string& strText) {
    std::set<std::string> figures;
    for (std::size_t i = 0; i + 1 < strText.size(); ++i) {
        if (strText[i] == '%' && strText[i + 1] >= '1' && strText[i + 1] <= '9') {
            figures.insert(strText.substr(i, 2));
        }
    }
    return figures;
}

std::ptrdiff_t CountOf(const std::string& strText, char ch) {
    return std::count(strText.begin(), strText.end(), ch);
}

bool HasMnemonic(const char* pszText) {
    return pszText != nullptr && std::string(pszText).find('&') != std::string::npos;
}

bool EndsWithEllipsis(const char* pszText) {
    return pszText != nullptr && std::string(pszText).ends_with("...");
}

constexpr int s_dialogIds[] = {IDD_ABOUTBOX,      IDD_SEND_PROGRESS, IDD_RECEIVE_PROGRESS,
                               IDD_COMM_SETTINGS, IDD_ROM_SELECT,    IDD_IDENTIFY,
                               IDD_LINK_CHECK};

TEST(BilingualTableTest, EveryStringInBothLanguagesWithTheSameFiguresAndLines) {
    std::set<int> ids;
    for (const CResStringEntry& entry : GetStringTable()) {
        const std::string strId = std::to_string(entry.nId);
        EXPECT_TRUE(ids.insert(entry.nId).second) << "id twice: " << strId;
        ASSERT_NE(entry.pszJapanese, nullptr) << strId;
        ASSERT_NE(entry.pszEnglish, nullptr) << strId;
        const std::string strJapanese = entry.pszJapanese;
        const std::string strEnglish = entry.pszEnglish;
        EXPECT_FALSE(strJapanese.empty()) << strId;
        EXPECT_FALSE(strEnglish.empty()) << strId;
        EXPECT_EQ(GetFigures(strEnglish), GetFigures(strJapanese)) << strId << ": " << strEnglish;
        // A command's prompt and tooltip, a question under its cause.
        EXPECT_EQ(CountOf(strEnglish, '\n'), CountOf(strJapanese, '\n'))
            << strId << ": " << strEnglish;
        // Japanese left in the English column.
        EXPECT_TRUE(std::all_of(strEnglish.begin(), strEnglish.end(),
                                [](char ch) { return static_cast<unsigned char>(ch) < 0x80; }))
            << strId << ": " << strEnglish;
    }
}

TEST(BilingualTableTest, LoadsTheLanguageAskedFor) {
    EXPECT_STREQ(LoadResString(AFX_IDS_IDLEMESSAGE, UiLanguage::Japanese), "ﾚﾃﾞｨ");
    EXPECT_STREQ(LoadResString(AFX_IDS_IDLEMESSAGE, UiLanguage::English), "Ready");
    EXPECT_EQ(LoadResString(12345, UiLanguage::English), nullptr);

    SetResLanguage(UiLanguage::English);
    EXPECT_STREQ(LoadResString(ID_RECEIVE_ROM), "Receive ROMs from the PC-8801\nReceive ROMs");
    EXPECT_EQ(FormatResString(IDS_MATCH_FILE, {"pc8801mk2sr", "n88.rom"}),
              "n88.rom of pc8801mk2sr");
    EXPECT_STREQ(GetMainMenu().front().pszText, "&File");
    EXPECT_STREQ(FindDialogTemplate(IDD_RECEIVE_PROGRESS)->controls.back().pszText, "Cancel");
    SetResLanguage(UiLanguage::Japanese);
    EXPECT_STREQ(LoadResString(ID_RECEIVE_ROM), "ROMを受信するでおさる\nROM受信");
    EXPECT_STREQ(GetMainMenu().front().pszText, "ファイル(&F)");
    EXPECT_STREQ(FindDialogTemplate(IDD_RECEIVE_PROGRESS)->controls.back().pszText, "ちうし");
}

TEST(BilingualTableTest, EveryMenuEntryInBothLanguages) {
    const auto japanese = GetMainMenu(UiLanguage::Japanese);
    const auto english = GetMainMenu(UiLanguage::English);
    ASSERT_EQ(english.size(), japanese.size());
    for (std::size_t i = 0; i < japanese.size(); ++i) {
        ASSERT_NE(english[i].pszText, nullptr);
        EXPECT_TRUE(HasMnemonic(english[i].pszText)) << english[i].pszText;
        ASSERT_EQ(english[i].items.size(), japanese[i].items.size()) << english[i].pszText;
        for (std::size_t j = 0; j < japanese[i].items.size(); ++j) {
            const CMenuItem& ja = japanese[i].items[j];
            const CMenuItem& en = english[i].items[j];
            EXPECT_EQ(en.nId, ja.nId);
            if (ja.nId == ID_SEPARATOR) {
                continue;
            }
            ASSERT_NE(en.pszText, nullptr) << ja.pszText;
            EXPECT_EQ(HasMnemonic(en.pszText), HasMnemonic(ja.pszText)) << en.pszText;
            EXPECT_EQ(CountOf(en.pszText, '&'), std::ptrdiff_t{1}) << en.pszText;
            // "..." promises a dialog in both languages.
            EXPECT_EQ(EndsWithEllipsis(en.pszText), EndsWithEllipsis(ja.pszText)) << en.pszText;
        }
    }
}

TEST(BilingualTableTest, EveryDialogTemplateInBothLanguages) {
    for (const int nId : s_dialogIds) {
        const CDialogTemplate* pJapanese = FindDialogTemplate(nId, UiLanguage::Japanese);
        const CDialogTemplate* pEnglish = FindDialogTemplate(nId, UiLanguage::English);
        ASSERT_NE(pJapanese, nullptr) << nId;
        ASSERT_NE(pEnglish, nullptr) << nId;
        EXPECT_STRNE(pEnglish->pszCaption, "") << nId;
        EXPECT_STREQ(pJapanese->pszFace, "ＭＳ Ｐゴシック") << nId;
        EXPECT_STREQ(pEnglish->pszFace, SYSTEM_DIALOG_FACE) << nId;
        ASSERT_EQ(pEnglish->controls.size(), pJapanese->controls.size()) << nId;
        for (std::size_t i = 0; i < pJapanese->controls.size(); ++i) {
            const CDialogControl& ja = pJapanese->controls[i];
            const CDialogControl& en = pEnglish->controls[i];
            EXPECT_EQ(en.nId, ja.nId);
            EXPECT_EQ(en.pszText == nullptr, ja.pszText == nullptr) << nId << " control " << i;
            if (ja.pszText != nullptr) {
                EXPECT_STRNE(en.pszText, "") << nId << " control " << i;
                EXPECT_EQ(HasMnemonic(en.pszText), HasMnemonic(ja.pszText)) << en.pszText;
            }
        }
    }
}

// The core words its messages in Japanese; the table must hold exactly those
// words, or the desktop application shows them untranslated.
TEST(BilingualTableTest, CoreMessagesInTheApplicationsLanguage) {
    EXPECT_STREQ(LoadResString(IDS_TRANSFER_COMPLETE, UiLanguage::Japanese),
                 TRANSFER_COMPLETE_MESSAGE);
    EXPECT_STREQ(LoadResString(IDS_BAD_DATA, UiLanguage::Japanese), BAD_DATA_MESSAGE);
    EXPECT_STREQ(LoadResString(IDS_BAD_CHECKSUM, UiLanguage::Japanese), BAD_CHECKSUM_MESSAGE);
    EXPECT_STREQ(LoadResString(IDS_PORT_FAILED, UiLanguage::Japanese), PORT_FAILED_MESSAGE);
    EXPECT_STREQ(LoadResString(IDS_SAVE_FAILED, UiLanguage::Japanese), DEFAULT_SAVE_FAILURE_PROMPT);

    const std::string strLost = std::string(PORT_FAILED_MESSAGE) + "\nCOM1: the device was removed";
    SetResLanguage(UiLanguage::English);
    EXPECT_EQ(LocalizeCoreMessage(TRANSFER_COMPLETE_MESSAGE), "The ROMs have been received.");
    EXPECT_EQ(LocalizeCoreMessage(strLost),
              "Error: the port can no longer be used.\nCOM1: the device was removed");
    // A cause of the system's own stays as it came; so does a Japanese text
    // that only begins like a core message.
    EXPECT_EQ(LocalizeCoreMessage("No space left on device"), "No space left on device");
    EXPECT_EQ(LocalizeCoreMessage(std::string(BAD_DATA_MESSAGE) + "です"),
              std::string(BAD_DATA_MESSAGE) + "です");
    SetResLanguage(UiLanguage::Japanese);
    EXPECT_EQ(LocalizeCoreMessage(strLost), strLost);
}

} // namespace
