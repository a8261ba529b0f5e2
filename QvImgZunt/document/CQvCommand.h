#pragma once

// An edit the member can take back. Do also serves as redo.

class CQvCommand {
public:
    virtual ~CQvCommand() = default;
    virtual void Do() = 0;
    virtual void Undo() = 0;
    // True when the command belongs to the same action as the one before it, so that undo and
    // redo go on through it.
    virtual bool ContinuesPrevious() const { return false; }
};
