// Handlers of key and button assignments and macros: the key-assignment panel's and the
// macro editor's code, without their dialogs.
#include "app/operation_handlers.h"
#include "devices/key_names.h"
#include "devices/key_table_page.h"
#include "devices/keyboard_keys.h"
#include "panels/macro_control_ui.h"
#include "profile/key_codes.h"

namespace halvex::app {

namespace {

using Result = DeviceControl::Result;

devices::KeyTablePage* keyPage(DeviceControl& control, const OperationCall& call, bool writes,
                               const OperationReply& reply) {
    devices::CTervalinUSBDevice* found = operationPage(control, call, writes, reply);
    auto* page = qobject_cast<devices::KeyTablePage*>(found);
    if (found && !page) {
        refuse(reply, Result::NotSupported, QStringLiteral("the device has no keys to assign"));
    }
    return page;
}

const devices::KeySet& keySetOf(const devices::KeyTablePage& page) {
    return page.kindRow() == ops::kindOfName("mouse") ? devices::MouseKeySet()
                                                      : devices::KeyboardKeySet();
}

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// The id of the key the call names, when the device has that key; -1 after answering.
int keyOf(devices::KeyTablePage& page, const std::string& name, const OperationReply& reply) {
    const int id = devices::FindKeyId(keySetOf(page), name);
    const auto& keys = page.basicProfile()->KeyList();
    if (id < 0 || static_cast<size_t>(id) >= keys.size() ||
        page.keyMaps().position[static_cast<size_t>(id)] == devices::kNoPosition) {
        refuse(reply, Result::BadArgument,
               QStringLiteral("the %1 has no key called \"%2\" (see keys list)")
                   .arg(DeviceControl::kindNameOf(page.kindRow()), text(name.substr(0, 64))));
        return -1;
    }
    return id;
}

void listKeys(DeviceControl& control, const OperationCall& call, const OperationReply& reply) {
    devices::KeyTablePage* page = keyPage(control, call, false, reply);
    if (!page) {
        return;
    }
    const devices::KeySet& set = keySetOf(*page);
    const auto& keys = page->basicProfile()->KeyList();
    const devices::KeyMaps maps = page->keyMaps();
    OperationRows rows;
    for (size_t id = 0; id < keys.size() && id < set.writtenIds; ++id) {
        if (maps.position[id] == devices::kNoPosition) {
            continue;  // not on this device
        }
        rows.push_back(
            {{QStringLiteral("key"), text(devices::KeyNameOf(set, static_cast<int>(id)))},
             {QStringLiteral("assignment"), text(devices::AssignmentText(keys[id].current.code))},
             {QStringLiteral("default"), text(devices::AssignmentText(keys[id].defaults.code))},
             {QStringLiteral("name"), page->keyName(static_cast<int>(id))}});
    }
    answerRows(reply, rows);
}

int macroCount(devices::KeyTablePage& page) {
    macro::CMacroControlUI* editor = page.macroEditor();
    return editor ? editor->store().size() : 0;
}

void assign(devices::KeyTablePage& page, int id, const profile::KeyAssignment& code,
            const OperationReply& reply) {
    page.assignKey(id, code, whenWritten(page, reply));
}

void setKey(DeviceControl& control, const OperationCall& call, const OperationReply& reply) {
    devices::KeyTablePage* page = keyPage(control, call, true, reply);
    if (!page) {
        return;
    }
    const int id = keyOf(*page, call.text(0), reply);
    if (id < 0) {
        return;
    }
    std::string error;
    const auto code = devices::ParseAssignment(
        call.text(1), page->basicProfile()->KeyList()[static_cast<size_t>(id)].defaults.code,
        macroCount(*page), error);
    if (!code) {
        refuse(reply, Result::BadArgument, text(error));
        return;
    }
    assign(*page, id, *code, reply);
}

void listMacros(DeviceControl& control, const OperationCall& call, const OperationReply& reply) {
    devices::KeyTablePage* page = keyPage(control, call, false, reply);
    if (!page) {
        return;
    }
    OperationRows rows;
    if (macro::CMacroControlUI* editor = page->macroEditor()) {
        const macro::MacroStore& store = editor->store();
        for (int i = 0; i < store.size(); ++i) {
            rows.push_back(
                {{QStringLiteral("number"), i + 1},
                 {QStringLiteral("name"), text(store.entries()[static_cast<size_t>(i)].name)},
                 {QStringLiteral("steps"), static_cast<int>(store.LoadMacro(i).size())}});
        }
    }
    answerRows(reply, rows);
}

void importMacro(DeviceControl& control, const OperationCall& call, const OperationReply& reply) {
    devices::KeyTablePage* page = keyPage(control, call, true, reply);
    if (!page) {
        return;
    }
    switch (page->importMacroFile(call.text(0))) {
        case macro::MacroResult::Ok:
            answerWith(reply, {});
            return;
        case macro::MacroResult::TooManyMacros:
            refuse(reply, Result::BadArgument, QStringLiteral("the device has 50 macros already"));
            return;
        case macro::MacroResult::NoSource:
            refuse(reply, Result::BadArgument, QStringLiteral("the file cannot be read"));
            return;
        case macro::MacroResult::WriteFailed:
            refuse(reply, Result::Failed, QStringLiteral("the macro could not be saved"));
            return;
        default:
            refuse(reply, Result::BadArgument,
                   QStringLiteral("not a macro file (at most 250 steps and 1 MiB)"));
            return;
    }
}

// The macro number the call names at `i`, from 1; -1 after answering.
int macroOf(devices::KeyTablePage& page, const OperationCall& call, size_t i,
            const OperationReply& reply) {
    const int number = call.number(i);
    const int count = macroCount(page);
    if (number < 1 || number > count) {
        refuse(reply, Result::BadArgument,
               count == 0
                   ? QStringLiteral("the device has no macros")
                   : QStringLiteral("macro %1 does not exist (1 to %2)").arg(number).arg(count));
        return -1;
    }
    return number - 1;
}

void bindMacro(DeviceControl& control, const OperationCall& call, const OperationReply& reply) {
    devices::KeyTablePage* page = keyPage(control, call, true, reply);
    if (!page) {
        return;
    }
    const int id = keyOf(*page, call.text(0), reply);
    const int macro = id < 0 ? -1 : macroOf(*page, call, 1, reply);
    if (macro < 0) {
        return;
    }
    namespace type = profile::key_type;
    const auto index = static_cast<uint8_t>(macro);
    const profile::KeyAssignment code =
        call.optionalNumber(3)
            ? profile::KeyAssignment{type::kMacroRepeat, index,
                                     static_cast<uint8_t>(*call.optionalNumber(3))}
            : profile::KeyAssignment{type::kMacro, index,
                                     static_cast<uint8_t>(call.optionalNumber(2).value_or(0))};
    assign(*page, id, code, reply);
}

void deleteMacro(DeviceControl& control, const OperationCall& call, const OperationReply& reply) {
    devices::KeyTablePage* page = keyPage(control, call, true, reply);
    if (!page) {
        return;
    }
    const int macro = macroOf(*page, call, 0, reply);
    if (macro < 0) {
        return;
    }
    if (!page->deleteUnboundMacro(macro)) {
        refuse(reply, Result::BadArgument,
               QStringLiteral("macro %1 is played by a key; give the key another assignment first")
                   .arg(macro + 1));
        return;
    }
    // Later macros moved down; the device's macros and key table follow (as after the
    // editor's delete) before the answer.
    page->afterTransfers([reply] { answerWith(reply, {}); });
}

constexpr HandlerRow kHandlers[] = {
    {"ListKeys", listKeys},       {"SetKey", setKey},       {"ListMacros", listMacros},
    {"ImportMacro", importMacro}, {"BindMacro", bindMacro}, {"DeleteMacro", deleteMacro},
};

}  // namespace

std::span<const HandlerRow> keyHandlers() {
    return kHandlers;
}

}  // namespace halvex::app
