#pragma once
// A push button. Observers hear of clicks; a script clicks it by its text.
#include <vector>

#include "DG/Item.h"
#include "GS/HostLibsExport.h"

namespace DG {

class Button;

struct ButtonClickEvent {
    Button* source = nullptr;
    Button* GetSource() const { return source; }
};

class KXHostLibsExport ButtonItemObserver {
public:
    virtual ~ButtonItemObserver() = default;
    virtual void ButtonClicked(const ButtonClickEvent& event) = 0;
};

class KXHostLibsExport Button : public Item {
public:
    // The form and frame codes are kept as given; the host draws no buttons.
    Button(Panel& panel, const Rect& rect, int form = 0, int frame = 0);

    void Attach(ButtonItemObserver& observer) { m_observers.push_back(&observer); }
    void Detach(ButtonItemObserver& observer);
    // Tells every observer of a click.
    void Click();

private:
    std::vector<ButtonItemObserver*> m_observers;
};

} // namespace DG
