#pragma once
// Who answers the back button (Escape on the desktop): the screens and dialogs open on top of
// the game, the last opened first. A screen pushes itself when it opens and removes itself
// when it closes; whoever reads the back button (the game's pause panel) asks the topmost one
// first, and acts itself only when nothing is open. Main thread only.
#include <functional>
#include <vector>

namespace zk {

class BackButtonStack {
public:
    static BackButtonStack& Instance();
    // Takes `owner` off, if the stack exists: closing screens during teardown make none.
    static void RemoveIfAny(const void* owner);

    // `owner` opened on top; `close` runs when the back button reaches it. A close of none
    // swallows the back button while `owner` is open (a question that must be answered).
    // Pushing an owner again moves it to the top.
    void Push(const void* owner, std::function<void()> close);
    void Remove(const void* owner);
    bool Contains(const void* owner) const;
    bool Empty() const { return entries.empty(); }

    // Gives the back button to the topmost owner: true when one took it.
    bool CloseTopmost();

private:
    struct Entry {
        const void* owner;
        std::function<void()> close;
    };
    std::vector<Entry> entries;
};

}  // namespace zk
