// The default display of an exception that leaves an event handler: the message goes to the
// user, and the program goes on with the next event.
#pragma once

#include <exception>
#include <functional>
#include <string>

// The message as the box shows it: a sentence ends in a period, so one is added unless the text
// already ends in one or in a character that sorts before it (a blank, a closing quote), which
// would read oddly followed by a period.
std::string ExceptionDisplayText(const std::string& Message);

// Shows Message: always one line on standard error, and a message box when the program runs
// with a display (on the offscreen platform nobody could answer a box).
void ShowExceptionMessage(const std::string& Message);

// Tests replace the display to see what would be shown; an empty function restores the default.
using TExceptionDisplay = std::function<void(const std::string& Message)>;
void SetExceptionDisplay(TExceptionDisplay Display);

// Hands the exception in flight to the display. Call only inside a catch block.
void HandleCurrentException() noexcept;

// Runs an event handler; an exception that leaves it is displayed and goes no further. Every
// entry from the toolkit into the window's handlers passes through here, so no exception has to
// unwind through the toolkit's own frames.
template <class F> void Guarded(F&& Handler) noexcept {
    try {
        Handler();
    } catch (...) {
        HandleCurrentException();
    }
}

// True when windows can be seen: a platform other than offscreen or minimal.
bool DisplayAvailable();
