// Drives Halvex's SDK server with a published client of the protocol (the npm package
// openrgb-sdk, installed by the test into the build folder): lists the controllers with
// their zones and LEDs, sets every LED of the keyboard to one colour in its direct mode,
// prints what it saw as one line of JSON, and stays connected until it is told to end
// (SIGTERM).
//
// node published_client.js MODULE_FOLDER PORT [PROTOCOL_VERSION [RRGGBB]]
// (an empty PROTOCOL_VERSION takes the one agreed with the server)
'use strict';

const path = require('path');

const [moduleFolder, port, version, colourHex = '214365'] = process.argv.slice(2);
const { Client } = require(path.join(moduleFolder, 'openrgb-sdk'));

async function main() {
    const settings = version ? { forceProtocolVersion: Number(version) } : {};
    const client = new Client('Halvex test client', Number(port), '127.0.0.1', settings);
    await client.connect();
    const count = await client.getControllerCount();
    const devices = await client.getAllControllerData();
    const keyboard = devices.find((d) => d.type === 5);
    if (keyboard) {
        client.setCustomMode(keyboard.deviceId);
        const rgb = parseInt(colourHex, 16);
        const colour = { red: (rgb >> 16) & 0xff, green: (rgb >> 8) & 0xff, blue: rgb & 0xff };
        client.updateLeds(keyboard.deviceId, Array(keyboard.colors.length).fill(colour));
    }
    const report = {
        protocol: client.protocolVersion,
        count,
        devices: devices.map((d) => ({
            name: d.name,
            type: d.type,
            vendor: d.vendor,
            leds: d.leds.length,
            colours: d.colors.length,
            activeMode: d.activeMode,
            modes: d.modes.map((m) => m.name),
            zones: d.zones.map((z) => ({ name: z.name, leds: z.ledsCount })),
        })),
    };
    process.stdout.write(JSON.stringify(report) + '\n');
    process.on('SIGTERM', () => {
        client.disconnect();
        process.exit(0);
    });
}

main().catch((error) => {
    process.stderr.write(String((error && error.stack) || error) + '\n');
    process.exit(1);
});
