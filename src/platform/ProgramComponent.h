#pragma once
// A part of the program that takes part in start-up, quit, sleep and wake. The program's
// registry calls each component at the points of those sequences it was registered for, every
// component at one point in the order they were registered.
class ProgramComponent {
public:
    virtual ~ProgramComponent() = default;
    virtual void launch() {}
    virtual void quit() {}
    virtual void sleep() {}
    virtual void wake() {}
};
