// Boxes for the unit tests: what would have been shown to the player is
// recorded, and the offer to retry as administrator is answered as told.
#pragma once

#include "boxes.h"

#include <string>
#include <vector>

namespace kestrune::test {

// Records what would be shown and answers the offer to retry as
// administrator as told.
class FakeBoxes final : public Boxes {
public:
    std::vector<std::wstring> messages;
    std::vector<std::wstring> errors;
    std::vector<std::wstring> offers;  // the failure each offer began with
    bool acceptsOffer = false;

    void showMessage(const std::wstring& text) override { messages.push_back(text); }
    void showError(const std::wstring& text) override { errors.push_back(text); }
    bool askRetryAsAdministrator(const std::wstring& failure) override
    {
        offers.push_back(failure);
        return acceptsOffer;
    }
};

}  // namespace kestrune::test
