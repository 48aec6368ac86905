// Compiles a Kaitai Struct description to Python with the compiler's JavaScript build, which has no
// command line of its own: node compile_ksy.js FORMAT.ksy OUTPUT_DIRECTORY
const fs = require("fs");
const path = require("path");
const yaml = require("js-yaml");
const KaitaiStructCompiler = require("kaitai-struct-compiler");

const [ksyPath, outputDirectory] = process.argv.slice(2);
const ksy = yaml.load(fs.readFileSync(ksyPath, "utf8"));
new KaitaiStructCompiler()
  .compile("python", ksy, null, false)
  .then((files) => {
    for (const [name, text] of Object.entries(files)) {
      fs.writeFileSync(path.join(outputDirectory, name), text);
      console.log("compiled " + path.join(outputDirectory, name));
    }
  })
  .catch((error) => {
    console.error("cannot compile " + ksyPath + ": " + error);
    process.exit(1);
  });
