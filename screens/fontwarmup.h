#pragma once

#include <future>
#include <thread>

namespace kevo {

// The font system's share of the start, done beside the program's own thread: fontconfig reads
// its configuration and font caches (most of the font system's start) from the first moment on,
// while the application and the installation are loaded; once the application exists, the font
// database is populated and the screens' family chosen. The font database may be asked from any
// thread.
class FontWarmUp
{
public:
    // Starts the thread: fontconfig's own start.
    FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;
    // Waits for the thread.
    ~FontWarmUp();
    // Waits for the thread: before the application goes.
    void finish();

    // The application now exists: the font database and the screens' fonts follow on the thread.
    void applicationMade();
    // Returns once fontconfig's own start is over. Every thread waits for it before it first asks
    // for a font: fontconfig started a second time beside it would do the whole work again.
    void waitForFontSystem() const;

private:
    std::promise<bool> m_application; // true: the application exists
    std::promise<void> m_fontSystem;
    std::shared_future<void> m_fontSystemReady;
    std::thread m_thread;
    bool m_told = false;
};

} // namespace kevo
