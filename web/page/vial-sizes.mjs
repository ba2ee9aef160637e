// "Which vial size?": the sizes a planner can buy and ticks to compare, the
// price of each (one dose or one vial, the other worked out), and the stock
// each size gets.

// The sizes offered, and those ticked when the address names none.
export const SIZE_CHOICES = [1, 2, 5, 10, 20];
export const DEFAULT_SIZES = [10, 20];

// The address's compare_sizes ("10,20"): {sizes} ascending, each once, or
// {error} naming what is not one of the sizes offered, with {sizes} the
// sizes offered among those it names.
export function readCompareSizes(text, choices = SIZE_CHOICES) {
    const words = text.split(",").map((word) => word.trim()).filter((word) => word !== "");
    const offered = (word) => /^\d+$/.test(word) && choices.includes(Number(word));
    const wrong = words.filter((word) => !offered(word));
    const sizes = [...new Set(words.filter(offered).map(Number))].sort((a, b) => a - b);
    if (wrong.length > 0) {
        return { error: `The page's address compares ${wrong.join(", ")}-dose vials, which are not among the sizes ` +
                        `offered (${choices.join(", ")}): tick the sizes to compare.`, sizes };
    }
    if (words.length === 0) {
        return { error: "The page's address names no vial size to compare (compare_sizes is empty): tick the sizes " +
                        "to compare.", sizes };
    }
    return { sizes };
}

export function compareSizesQuery(sizes) {
    return "compare_sizes=" + sizes.join(",");
}

// A field's description, as describeFields gives them; option: may be empty.
function sizeField(name, label, kind, unit, help, example) {
    return { name, label, kind, unit, help, example, option: true, min: 0, above: false,
             max: kind === "whole" ? 2147483647 : Infinity, what: label.toLowerCase() };
}

export const STOCK_DOSES = sizeField("stock_doses", "Doses in hand", "whole", "doses",
    "the same doses for every size, in whole vials only: each size gets the doses divided by its size, rounded " +
    "down, and the doses left over are not used; empty: the clinic's stock above (vials × doses in one vial)", "3000");

// The fields of one size: vials in stock, price of one dose, of one vial.
export function sizeFields(size) {
    return {
        vials: sizeField(`stock_vials_${size}`, `Vials of ${size} doses in stock`, "whole", "vials",
                         "a whole number; 0 or more", "100"),
        perDose: sizeField(`price_per_dose_${size}`, "Price of one dose", "decimal", "per dose",
                           `0 or more, in any currency; or give the price of one vial: one dose is the vial's ` +
                           `price divided by ${size}`, "0.5"),
        perVial: sizeField(`price_per_vial_${size}`, `Price of one vial of ${size}`, "decimal", "per vial",
                           `0 or more, in the same currency; or give the price of one dose: a vial is ${size} ` +
                           "times as much", "5"),
    };
}

// Every name the address may give for this section.
export function sizeAddressNames(choices = SIZE_CHOICES) {
    return ["compare_sizes", "stock_doses", "size_rules",
            ...choices.flatMap((size) => Object.values(sizeFields(size)).map((field) => field.name))];
}

// Decimal texts ("0.35", as the page's fields give them) as an integer of
// units and the number of decimals.
function decimal(text) {
    const [whole, fraction = ""] = text.split(".");
    return { units: BigInt(whole + fraction), places: fraction.length };
}

function decimalText(units, places) {
    const digits = units.toString().padStart(places + 1, "0");
    const text = places === 0 ? digits : digits.slice(0, -places) + "." + digits.slice(-places);
    return text.includes(".") ? text.replace(/0+$/, "").replace(/\.$/, "") : text;
}

// price × size, exactly: the price of a vial from that of a dose.
export function timesSize(text, size) {
    const { units, places } = decimal(text);
    return decimalText(units * BigInt(size), places);
}

// price ÷ size: the price of a dose from that of a vial, exact when the
// quotient ends (sizes of 2s and 5s), else to 17 significant digits, which
// read back as the double nearest the exact quotient or next to it.
export function perSize(text, size) {
    const { units, places } = decimal(text);
    const divisor = BigInt(size);
    for (let extra = 0; extra <= 40; ++extra) {
        const scaled = units * 10n ** BigInt(extra);
        if (scaled % divisor === 0n) {
            return decimalText(scaled / divisor, places + extra);
        }
        const quotient = scaled / divisor;
        if (quotient.toString().length >= 17) {
            const rounded = (scaled * 2n + divisor) / (2n * divisor);
            return decimalText(rounded, places + extra);
        }
    }
    return decimalText(units / divisor, places);
}

// One size's price from the two fields (each a checked decimal text, "" when
// empty): {perDose, perVial} (both "" without a price), or {error} when the
// two are given and disagree.
export function sizePrice(size, perDose, perVial) {
    if (perDose !== "" && perVial !== "") {
        if (decimal(timesSize(perDose, size)).units * 10n ** BigInt(decimal(perVial).places) !==
            decimal(perVial).units * 10n ** BigInt(decimal(timesSize(perDose, size)).places)) {
            return { error: `${perDose} a dose makes ${timesSize(perDose, size)} a vial of ${size}, not ${perVial}: ` +
                            "give one of the two prices." };
        }
        return { perDose, perVial: timesSize(perDose, size) };
    }
    if (perDose !== "") {
        return { perDose, perVial: timesSize(perDose, size) };
    }
    if (perVial !== "") {
        return { perDose: perSize(perVial, size), perVial };
    }
    return { perDose: "", perVial: "" };
}

// The stock of each size: the same doses in hand for every size (whole
// vials only: the doses divided by the size, rounded down, the rest left
// over), or vials given for each size ({size: count}). [{size, vials,
// doses, leftOver}] in the order of `sizes`.
export function stockPerSize(sizes, stock) {
    return sizes.map((size) => {
        if ("doses" in stock) {
            const vials = Math.floor(stock.doses / size);
            return { size, vials, doses: vials * size, leftOver: stock.doses - vials * size };
        }
        const vials = stock.vials[size];
        return { size, vials, doses: vials * size, leftOver: 0 };
    });
}
