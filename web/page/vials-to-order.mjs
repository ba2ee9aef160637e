// How many vials to order: the smallest stock at the start whose expected
// vaccinations reach a share of the expected patients, read from the first
// session's row of the expectations by stock. The comparison is made on the
// decimal texts themselves, exactly, so that a stock that reaches the target
// to the last digit written counts as reaching it.

// A decimal text ("142.5", "1.5e+06", "0") as {units, scale}: units / 10^scale.
export function parseDecimal(text) {
    const found = /^(\d*)(?:\.(\d*))?(?:[eE]([-+]?\d+))?$/.exec(text.trim());
    if (found === null || (found[1] === "" && (found[2] || "") === "")) {
        throw new RangeError(`not a decimal number: “${text}”`);
    }
    const decimals = found[2] || "";
    let units = BigInt((found[1] || "0") + decimals);
    let scale = decimals.length - Number(found[3] || "0");
    if (scale < 0) {
        units *= 10n ** BigInt(-scale);
        scale = 0;
    }
    return { units, scale };
}

function scaled(number, scale) {
    return number.units * 10n ** BigInt(scale - number.scale);
}

// a ≥ b × c, exactly, for decimals a, b and c.
export function reaches(a, b, c) {
    const product = { units: b.units * c.units, scale: b.scale + c.scale };
    const scale = Math.max(a.scale, product.scale);
    return scaled(a, scale) >= scaled(product, scale);
}

// The first line of a result file whose rows run from the largest stock to
// 1 vial ("v_D,...,v_1,"), as the texts for 0 (no vial, no vaccination), 1,
// ..., D vials.
export function firstSessionByStock(text) {
    const end = text.indexOf("\n");
    const line = end === -1 ? text : text.slice(0, end);
    const cells = line.split(",").filter((cell) => cell !== "");
    return ["0", ...cells.reverse()];
}

// The smallest stock (an index of byStock) whose expected vaccinations reach
// share × demand; null when none up to the last does.
export function vialsForTarget(byStock, share, demand) {
    const target = [parseDecimal(share), parseDecimal(demand)];
    const found = byStock.findIndex((text) => reaches(parseDecimal(text), ...target));
    return found === -1 ? null : found;
}

// A share as typed ("0.95") as a percentage to the digit typed ("95%",
// "95.5%"), without rounding it.
export function shareAsPercent(share) {
    const { units, scale } = parseDecimal(share);
    const digits = units.toString().padStart(scale + 1, "0");
    const point = digits.length - scale + 2;
    const whole = digits.slice(0, Math.min(point, digits.length)).padEnd(point, "0").replace(/^0+(?=\d)/, "");
    const decimals = digits.slice(point).replace(/0+$/, "");
    return whole + (decimals === "" ? "" : "." + decimals) + "%";
}
