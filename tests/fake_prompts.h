#pragma once

#include "prompts.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace kestrune::test {

// Records the messages shown and answers the file dialog from a script.
class FakePrompts final : public Prompts {
public:
    std::vector<std::wstring> messages;
    std::deque<std::optional<std::wstring>> answers;  // nullopt: cancel
    int dialogs = 0;

    void showMessage(const std::wstring& text) override { messages.push_back(text); }
    std::optional<std::wstring> chooseFile() override
    {
        ++dialogs;
        if (answers.empty())
            return std::nullopt;
        std::optional<std::wstring> answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

}  // namespace kestrune::test
