#pragma once

#include <QByteArray>
#include <QString>

// The sealed envelope of preset files: password-based encryption with a MAC
// in the format of the 5.6-series crypto library (DES-EDE2 / SHA-1 / HMAC),
// the library's output alone with nothing around it. Failures are reported
// with qCritical ("Failed to encrypt data:" / "Failed to decrypt data:" and
// the library's message) and give an empty array; a failed check keeps no
// partial plaintext.

// With the pass phrase of the settings (AppSettings::presetPassPhrase).
QByteArray encryptData(const QByteArray& plain);
QByteArray decryptData(const QByteArray& sealed);

// With the given pass phrase, handed to the library as UTF-8.
QByteArray encryptData(const QByteArray& plain, const QString& passPhrase);
QByteArray decryptData(const QByteArray& sealed, const QString& passPhrase);
