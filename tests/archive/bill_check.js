// Checks the CycloneDX bill of materials of a release archive, layer by layer: CycloneDX 1.6's
// strict JSON schema, by CycloneDX's own library; every package URL and licence expression
// parsed, as the schema takes any string; and the project's own rules: every component has a
// version, a package URL and a supplier; every component but a pedigree's copies has a reference
// (bom-ref) of its own; the graph (dependencies) has an entry for each reference, refers to no
// other, and the program depends on every top-level component; and the bill names who made it
// (manufacturer) and with what (tools). Minimum elements a scanner needs, which the schema leaves
// optional.
// Usage: node bill_check.js BILL            BILL passes every layer, or exits 1 saying what is
//                                           wrong
//        node bill_check.js --planted BILL  each planted error below, in a copy of BILL, is
//                                           refused by its layer and passed by those before it
'use strict'
const fs = require('fs')
const { Validation, SPDX } = require('@cyclonedx/cyclonedx-library')
const { PackageURL } = require('packageurl-js')

// components(bill, pedigrees): every component of the bill: the program, each top-level one and
// those nested in them, with the pedigrees' copies of originals unless pedigrees is false. Those
// copies have no reference: they describe an original that stands at the top level.
function components (bill, pedigrees = true) {
  const all = []
  const walk = (component) => {
    all.push(component)
    for (const inner of component.components || []) walk(inner)
    if (pedigrees) for (const ancestor of (component.pedigree || {}).ancestors || []) walk(ancestor)
  }
  if (bill.metadata && bill.metadata.component) walk(bill.metadata.component)
  for (const component of bill.components || []) walk(component)
  return all
}

// What the graph and the references of the bill break, a line each.
function graph (bill) {
  const refused = []
  const refs = new Set()
  for (const component of components(bill, false)) {
    const ref = component['bom-ref']
    if (typeof ref !== 'string' || ref === '') {
      refused.push(`${component.name || 'a component'} has no bom-ref`)
    } else if (refs.has(ref)) {
      refused.push(`the bom-ref ${ref} is given twice`)
    } else {
      refs.add(ref)
    }
  }
  const entries = new Map((bill.dependencies || []).map((entry) => [entry.ref, entry.dependsOn || []]))
  for (const [ref, dependsOn] of entries) {
    if (!refs.has(ref)) refused.push(`the graph has an entry for ${ref}, which no component is`)
    for (const on of dependsOn) {
      if (!refs.has(on)) refused.push(`${ref} depends on ${on}, which no component is`)
    }
  }
  for (const ref of refs) {
    if (!entries.has(ref)) refused.push(`the graph has no entry for ${ref}`)
  }
  const subject = ((bill.metadata || {}).component || {})['bom-ref']
  const reached = entries.get(subject) || []
  for (const component of bill.components || []) {
    if (!reached.includes(component['bom-ref'])) {
      refused.push(`the program does not depend on ${component.name}, a top-level component`)
    }
  }
  return refused
}

// Each layer gives the list of what it refuses, empty when it passes the bill.
const layers = {
  async schema (bill) {
    const validator = new Validation.JsonStrictValidator('1.6')
    const errors = await validator.validate(JSON.stringify(bill))
    return errors === null ? [] : [JSON.stringify(errors)]
  },
  async parse (bill) {
    const refused = []
    for (const component of components(bill)) {
      if (typeof component.purl === 'string') {
        try {
          PackageURL.fromString(component.purl)
        } catch (error) {
          refused.push(`${component.name}: package URL ${component.purl}: ${error.message}`)
        }
      }
      for (const licence of component.licenses || []) {
        if ('expression' in licence && !SPDX.isValidSpdxLicenseExpression(licence.expression)) {
          refused.push(`${component.name}: licence expression ${licence.expression}`)
        }
      }
    }
    return refused
  },
  async rules (bill) {
    const refused = []
    const named = (thing) => thing && typeof thing.name === 'string' && thing.name !== ''
    for (const component of components(bill)) {
      for (const field of ['version', 'purl']) {
        if (typeof component[field] !== 'string' || component[field] === '') {
          refused.push(`${component.name || 'a component'} has no ${field}`)
        }
      }
      if (!named(component.supplier)) refused.push(`${component.name || 'a component'} has no supplier`)
    }
    const metadata = bill.metadata || {}
    if (!named(metadata.manufacturer)) refused.push('the bill names no manufacturer')
    const tools = (metadata.tools || {}).components
    if (!Array.isArray(tools) || tools.length === 0 || !tools.every((tool) => named(tool) && tool.version)) {
      refused.push('the bill names no tools that wrote it, each with its version (metadata.tools.components)')
    }
    return refused.concat(graph(bill))
  }
}
const order = Object.keys(layers)

// The planted errors: what each does to a copy of the bill, and the layer that must refuse it.
// binary(bill): the first binary package nested in a source component (a bill's first component
// may be an original, which has none).
const binary = (bill) => bill.components.find((component) => component.components).components[0]
const planted = [
  { name: 'a wrong bomFormat', layer: 'schema', plant: (bill) => { bill.bomFormat = 'SPDX' } },
  { name: 'a component without a name', layer: 'schema', plant: (bill) => { delete bill.components[0].name } },
  { name: 'a malformed serial number', layer: 'schema', plant: (bill) => { bill.serialNumber = 'urn:uuid:rubrica' } },
  { name: 'a malformed package URL', layer: 'parse', plant: (bill) => { bill.components[0].purl = 'deb/debian/glibc@2.36' } },
  {
    name: 'a licence expression with a note',
    layer: 'parse',
    plant: (bill) => { bill.components[0].licenses = [{ expression: 'GPL-3.0-or-later (the runtime)' }] }
  },
  { name: 'a component without a version', layer: 'rules', plant: (bill) => { delete bill.components[0].version } },
  { name: 'a component without a supplier', layer: 'rules', plant: (bill) => { delete binary(bill).supplier } },
  { name: 'a bill without its manufacturer', layer: 'rules', plant: (bill) => { delete bill.metadata.manufacturer } },
  { name: 'a bill without its tools', layer: 'rules', plant: (bill) => { bill.metadata.tools.components = [] } },
  { name: 'a component without a bom-ref', layer: 'rules', plant: (bill) => { delete binary(bill)['bom-ref'] } },
  {
    name: 'a bom-ref given twice',
    layer: 'rules',
    plant: (bill) => { binary(bill)['bom-ref'] = bill.components[0]['bom-ref'] }
  },
  {
    name: 'a dangling dependsOn',
    layer: 'rules',
    plant: (bill) => { bill.dependencies[0].dependsOn.push('pkg:deb/debian/nothing@1?arch=source') }
  },
  {
    name: 'a top-level component the program does not depend on',
    layer: 'rules',
    plant: (bill) => {
      const subject = bill.dependencies.find((entry) => entry.ref === bill.metadata.component['bom-ref'])
      subject.dependsOn = subject.dependsOn.filter((ref) => ref !== bill.components[0]['bom-ref'])
    }
  }
]

async function main ([mode, file]) {
  if (file === undefined) [mode, file] = [null, mode]
  if (file === undefined || (mode !== null && mode !== '--planted')) {
    throw new Error('usage: node bill_check.js [--planted] BILL')
  }
  const text = fs.readFileSync(file, 'utf8')
  let failed = false
  if (mode === null) {
    for (const layer of order) {
      for (const refusal of await layers[layer](JSON.parse(text))) {
        console.error(`${file}: ${layer}: ${refusal}`)
        failed = true
      }
    }
    if (!failed) console.log(`${file}: passes the schema, the parse and the rules`)
  } else {
    for (const { name, layer, plant } of planted) {
      const bill = JSON.parse(text)
      plant(bill)
      const results = []
      for (const each of order.slice(0, order.indexOf(layer) + 1)) {
        results.push([each, await layers[each](bill)])
      }
      const [refusedBy] = results.find(([, refused]) => refused.length > 0) || [null]
      if (refusedBy === layer) {
        console.log(`${name}: refused by the ${layer}: ${results[results.length - 1][1][0]}`)
      } else {
        console.error(`${name}: must be refused by the ${layer}, and was ${refusedBy ? `by the ${refusedBy}` : 'passed'}`)
        failed = true
      }
    }
  }
  process.exitCode = failed ? 1 : 0
}

main(process.argv.slice(2)).catch((error) => {
  console.error(error.message)
  process.exitCode = 1
})
