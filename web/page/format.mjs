// Numbers rounded for reading; the exact values stay in the page's
// data-value attributes.

// An exact value this close to 0 is rounding noise of a value that is 0
// (a millionth of a patient, of a dose or of a share): it shows as 0.
export const NOISE = 1e-6;

function withoutNoise(value) {
    return Math.abs(value) < NOISE ? 0 : value;
}

// Fixed decimals, never "-0.00" for a value that rounds to 0.
export function fixedForReading(value, digits) {
    const text = withoutNoise(value).toFixed(digits);
    return /^-0(\.0*)?$/.test(text) ? text.slice(1) : text;
}

// Whole people or doses, one decimal below one.
export function forReading(value) {
    const exact = withoutNoise(value);
    const size = Math.abs(exact);
    if (size >= 1 || exact === 0) {
        return String(Math.round(exact)).replace(/^-0$/, "0");
    }
    return size >= 0.05 ? fixedForReading(exact, 1) : exact.toPrecision(1);
}

export function percentForReading(rate) {
    const percent = 100 * withoutNoise(rate);
    return (Math.abs(percent) >= 1 || percent === 0 ? String(Math.round(percent)) : fixedForReading(percent, 1)) + "%";
}

// The clinic in a file name: vialpolicy-20s-150p-20v-10d-16s-2o. clinic:
// the six arguments' texts by name.
export function clinicName(clinic) {
    return `vialpolicy-${clinic.sessions}s-${clinic.demand}p-${clinic.vials}v-${clinic.vial_size}d-` +
           `${clinic.slots}s-${clinic.opening_slots}o`;
}

// A time since `from`, in seconds with two decimals: "0.81 s".
export function secondsSince(from, to) {
    return ((to - from) / 1000).toFixed(2) + " s";
}
