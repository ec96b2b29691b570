/*
 * Sends trace lines to Qt logging categories and filters Qt's own messages. installTraceLogging
 * enables trace categories and registers a sink that picks the logger through categoryOf.
 * quietOffscreenNotices works apart from that: it puts filterOffscreenNotices in front of the
 * handler installed until then, which previousHandler keeps.
 */
#include "app/trace_logging.h"

#include <QLoggingCategory>
#include <QString>
#include <array>

#include "platform/trace.h"

namespace halvex::app {

namespace {

Q_LOGGING_CATEGORY(logProtocol, "halvex.protocol")
Q_LOGGING_CATEGORY(logDiscovery, "halvex.discovery")
Q_LOGGING_CATEGORY(logDevice, "halvex.device")
Q_LOGGING_CATEGORY(logLighting, "halvex.lighting")
Q_LOGGING_CATEGORY(logAudio, "halvex.audio")
Q_LOGGING_CATEGORY(logCloud, "halvex.cloud")
Q_LOGGING_CATEGORY(logUi, "halvex.ui")

const QLoggingCategory& categoryOf(trace::Category category) {
    using C = trace::Category;
    switch (category) {
        case C::Protocol:
            return logProtocol();
        case C::Discovery:
            return logDiscovery();
        case C::Device:
            return logDevice();
        case C::Lighting:
            return logLighting();
        case C::Audio:
            return logAudio();
        case C::Cloud:
            return logCloud();
        // A value without a case of its own goes to the UI category, so there is a logger for it
        // too.
        default:
            return logUi();
    }
}

QtMessageHandler previousHandler = nullptr;

void filterOffscreenNotices(QtMsgType type, const QMessageLogContext& context,
                            const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support"))) {
        return;
    }
    // Other message types go on to the earlier handler even when their text has the same prefix.
    if (previousHandler) {
        previousHandler(type, context, message);
    }
}

}  // namespace

void quietOffscreenNotices() {
    // Call this once: a second call would store the filter as its own predecessor, and a message
    // passed on would recurse without end.
    previousHandler = qInstallMessageHandler(filterOffscreenNotices);
}

void installTraceLogging(bool verbose) {
    trace::enableFromEnvironment();
    if (verbose) {
        trace::enableAll();
    }
    if (qEnvironmentVariableIsEmpty("QT_MESSAGE_PATTERN")) {
        qSetMessagePattern(QStringLiteral("%{category}: %{message}"));
    }
    // The trace facility decides what is written; the categories only carry it.
    trace::setSink([](trace::Category category, std::string_view text) {
        // noquote keeps QDebug from adding quotes and escapes; the explicit length is needed
        // because a string_view need not end in a null character.
        QMessageLogger(nullptr, 0, nullptr).debug(categoryOf(category)).noquote()
            << QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    });
}

}  // namespace halvex::app
