#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace kevo {

// A step that cannot go on. Carries the message the person at the workstation sees in the error
// box; the screen that ran the step catches it, shows it and goes on with what was done.
class Failure : public std::exception
{
public:
    explicit Failure(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

} // namespace kevo
