// Prompts for the unit tests: the messages and questions are recorded, the
// file dialog is answered from a script.
#pragma once

#include "prompts.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace kestrune::test {

// Records the messages shown and the questions asked, answers the file
// dialog from a script and every question with `yes`.
class FakePrompts final : public Prompts {
public:
    std::vector<std::wstring> messages;
    std::deque<std::optional<std::wstring>> answers;  // nullopt: cancel
    int dialogs = 0;
    std::vector<std::wstring> startFolders;  // the dialog's, one per dialog
    std::vector<std::wstring> questions;
    bool yes = false;

    void showMessage(const std::wstring& text) override { messages.push_back(text); }
    bool askYesNo(const std::wstring& text) override
    {
        questions.push_back(text);
        return yes;
    }
    std::optional<std::wstring> chooseFile(const std::wstring& startFolder) override
    {
        ++dialogs;
        startFolders.push_back(startFolder);
        if (answers.empty())
            return std::nullopt;
        std::optional<std::wstring> answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

}  // namespace kestrune::test
