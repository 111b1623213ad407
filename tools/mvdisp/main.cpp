// mvdisp: creates one automation object and calls its members by dispatch id.

#include "platform/automation/Automation.h"

#include <QString>
#include <QStringList>
#include <iostream>
#include <optional>
#include <vector>

using namespace platform;

namespace {

const char* const kUsage = R"(Usage: mvdisp PROGID|{CLSID} DISPID [ARG...] [-- DISPID [ARG...]]...
Creates one object of the registered class (by ProgID or class id) and calls its
members by dispatch id, in order, printing each call's result on its own line
(texts as UTF-8, numbers in decimal, an empty line for no result).
  DISPID   decimal or 0x hexadecimal (e.g. 1, 0x60020000)
  i:N      an integer argument (32-bit)
  s:TEXT   a text argument (for a text that starts with "i:" or "s:")
  TEXT     any other argument is a text (UTF-8)
Example: mvdisp Crypto.Encryption.1 1 "secret" -- 2 "02dk"
)";

int fail(const QString& message)
{
    std::cerr << "mvdisp: " << message.toStdString() << "\n";
    return 1;
}

std::optional<DISPID> parseDispId(const QString& text)
{
    bool ok = false;
    const qlonglong value = text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)
        ? text.mid(2).toLongLong(&ok, 16)
        : text.toLongLong(&ok, 10);
    if (!ok || value < -2147483648LL || value > 0xFFFFFFFFLL)
        return std::nullopt;
    return static_cast<DISPID>(static_cast<std::uint32_t>(value));
}

struct Call
{
    QString dispIdText;
    QStringList args;
};

// Ends the automation layer's use on every way out.
struct Session
{
    Session() { CoInitialize(); }
    ~Session() { CoUninitialize(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
};

} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromUtf8(argv[i]));
    if (!args.isEmpty() && (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h"))) {
        std::cout << kUsage;
        return 0;
    }
    if (args.size() < 2)
        return fail(QStringLiteral("a class and at least one DISPID are needed; see mvdisp --help"));

    std::vector<Call> calls(1);
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--")) {
            calls.emplace_back();
        } else if (calls.back().dispIdText.isEmpty()) {
            calls.back().dispIdText = args[i];
        } else {
            calls.back().args.append(args[i]);
        }
    }
    for (const Call& call : calls) {
        if (call.dispIdText.isEmpty())
            return fail(QStringLiteral("a call after \"--\" has no DISPID"));
        if (!parseDispId(call.dispIdText))
            return fail(QStringLiteral("\"%1\" is not a dispatch id").arg(call.dispIdText));
    }

    const Session session;
    CLSID clsid;
    if (FAILED(CLSIDFromString(args[0], &clsid)))
        return fail(QStringLiteral("class \"%1\" is not registered (no ProgID or class id of that name)")
                        .arg(args[0]));
    ComPtr<IDispatch> object;
    if (const HRESULT hr
        = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.putVoid());
        FAILED(hr)) {
        const QString detail = automationErrorText();
        return fail(
            QStringLiteral("cannot create an object of \"%1\": %2%3")
                .arg(args[0], QString::fromLatin1(hresultName(hr)),
                     detail.isEmpty() ? QString() : QStringLiteral(" (") + detail + QLatin1Char(')')));
    }

    for (const Call& call : calls) {
        const DISPID dispId = *parseDispId(call.dispIdText);
        std::vector<Variant> values;
        for (const QString& arg : call.args) {
            if (arg.startsWith(QStringLiteral("i:"))) {
                bool ok = false;
                const int number = arg.mid(2).toInt(&ok);
                if (!ok)
                    return fail(QStringLiteral("\"%1\" is not a 32-bit integer argument").arg(arg));
                values.emplace_back(static_cast<std::int32_t>(number));
            } else if (arg.startsWith(QStringLiteral("s:"))) {
                values.emplace_back(arg.mid(2));
            } else {
                values.emplace_back(arg);
            }
        }
        std::vector<VARIANT> plain(values.begin(), values.end());
        Variant result;
        UINT argError = 0;
        const HRESULT hr = invokeMethod(object.get(), dispId, plain, result.out(), &argError);
        if (FAILED(hr)) {
            QString why = QString::fromLatin1(hresultName(hr));
            if (hr == DISP_E_MEMBERNOTFOUND)
                why = QStringLiteral("no member with dispatch id %1").arg(call.dispIdText);
            else if (hr == DISP_E_BADPARAMCOUNT)
                why = QStringLiteral("wrong number of arguments (%1 given)").arg(call.args.size());
            else if (hr == DISP_E_TYPEMISMATCH && argError < plain.size())
                why = QStringLiteral("argument %1 has the wrong type").arg(plain.size() - argError);
            return fail(QStringLiteral("call %1 failed: %2").arg(call.dispIdText, why));
        }
        if (result.vt == VT_EMPTY) {
            std::cout << "\n";
        } else {
            Variant text;
            if (FAILED(VariantChangeType(text.out(), &result, 0, VT_BSTR)))
                return fail(QStringLiteral("call %1 returned a value of type %2 that cannot be shown")
                                .arg(call.dispIdText)
                                .arg(result.vt));
            std::cout << text.toQString().toStdString() << "\n";
        }
    }
    return 0;
}
