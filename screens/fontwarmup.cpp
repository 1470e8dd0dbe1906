#include "screens/fontwarmup.h"

#include "questionpanel/screenstyle.h"

#include <QFontDatabase>

#if defined(KEVO_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

namespace kevo {

FontWarmUp::FontWarmUp() : m_fontSystemReady(m_fontSystem.get_future().share())
{
    m_thread = std::thread([this, application = m_application.get_future()]() mutable {
#if defined(KEVO_FONTCONFIG)
        FcInit();
#endif
        m_fontSystem.set_value();
        if (!application.get())
            return;
        // The font database is populated once per program, under its own lock, and the screens'
        // family chosen (asked once per family and run). Text is not laid out here: the font
        // engines are made again by each thread that lays out, and matching the screens' fonts
        // here as well only held the font database's lock against the screen being built.
        QFontDatabase::families();
        serifFont();
    });
}

FontWarmUp::~FontWarmUp()
{
    finish();
}

void FontWarmUp::finish()
{
    if (!m_told) {
        m_told = true;
        m_application.set_value(false); // no application: the thread ends after fontconfig's start
    }
    if (m_thread.joinable())
        m_thread.join();
}

void FontWarmUp::applicationMade()
{
    if (m_told)
        return;
    m_told = true;
    m_application.set_value(true);
}

void FontWarmUp::waitForFontSystem() const
{
    m_fontSystemReady.wait();
}

} // namespace kevo
