/*
 * Keeps a document's undo and redo lists. Push adds to the done list and empties the undone list,
 * and the pops move one command between the lists. The stack keeps ownership of every command and
 * hands out raw pointers.
 */
#include <QvImgZunt/document/CCommandStack.h>

void CCommandStack::Push(std::unique_ptr<CQvCommand> command)
{
    if (!command)
        return;
    // At 31 done steps the oldest is destroyed to make room, so it can no longer be undone.
    if (static_cast<int>(done_.size()) >= kMaxUndoSteps)
        done_.pop_front();
    done_.push_back(std::move(command));
    // A new command makes every undone step unreachable, so they are destroyed.
    undone_.clear();
}

CQvCommand* CCommandStack::PopUndo()
{
    if (done_.empty())
        return nullptr;
    undone_.push_back(std::move(done_.back()));
    done_.pop_back();
    return undone_.back().get();
}

CQvCommand* CCommandStack::PopRedo()
{
    if (undone_.empty())
        return nullptr;
    done_.push_back(std::move(undone_.back()));
    undone_.pop_back();
    return done_.back().get();
}

void CCommandStack::Clear()
{
    // Newest first, so that a command never outlives one it was made after.
    undone_.clear();
    while (!done_.empty())
        done_.pop_back();
}
