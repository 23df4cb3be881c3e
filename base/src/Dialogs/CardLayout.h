#pragma once
// Children stacked on the same rectangle, one of them shown: the current card.
#include "Dialogs/Layout.h"

class CardLayout : public Layout {
public:
    // An index past the cards changes nothing.
    void SetCurrent(int index);
    int GetCurrent() const { return m_current; }

    void SetBounds(int x, int y, int width, int height) override;
    DG::Point GetPreferredSize() override;

private:
    bool IsCard(int index) const { return index >= 0 && index < static_cast<int>(Children().size()); }
    int m_current = 0;
};
