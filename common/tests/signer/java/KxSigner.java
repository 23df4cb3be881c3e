// The stand-in for the maker's Java signer "kxsigner.jar", built with the tests and
// run by the installed Java runtime. It reads its task file as the real signer
// must, with Java's own SHA-256 and AES, so it checks the library's format on its
// own. It signs nothing and finds no QR codes: it prints what its script says.
//
// Beside the jar it finds "kxsigner.script" (java.util.Properties):
//   record          file to write the task's JSON text to; a line with the task
//                   type is appended to record + ".runs" on every run, and
//                   record + ".args" gets the task file path and the properties
//                   file.encoding and java.awt.headless
//   pepper          the key-derivation pepper, when not the built-in one
//   waitFor         file whose appearance releases the program (checked every
//                   10 ms, at most 120 s)
//   exit            the exit code (default 0)
//   signExit        the exit code of "sign" runs (default: exit)
//   lines           text printed at the end (its own line ends)
// For "qrdetect":
//   results         printed after "QR Code detection results: "
//   lock            printed after "Document lock detection: "
//   heapFailures    the first n runs (counted in record + ".runs") print the
//                   Java runtime's "object heap" failure and exit with 1
// For "sign", per document of the task, in order:
//   the "Sign:File" marker, "Signed and validated file at: " + the document's
//   output (its input + "_signed.pdf" when empty) and "SignatureResult: " + the
//   value of signatureResult (default {"signatureValid": false}); with
//   errorAfter=k, only the first k documents, then "An error occurred after k
//   signed files".
// It never prints the task file or any part of it beyond the documents' paths.
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardOpenOption;
import java.security.MessageDigest;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Properties;
import javax.crypto.Cipher;
import javax.crypto.spec.IvParameterSpec;
import javax.crypto.spec.SecretKeySpec;

public final class KxSigner {
    private static final String BUILT_IN_PEPPER = "Kx7pEpp3rS1gnR5";
    private static final int DIGEST_ROUNDS = 379;
    private static final int SCRIPT_UNREADABLE = 70;

    public static void main(String[] arguments) throws Exception {
        Path jar = Paths.get(KxSigner.class.getProtectionDomain().getCodeSource().getLocation().toURI());
        Properties script = new Properties();
        try (var in = Files.newInputStream(jar.resolveSibling("kxsigner.script"))) {
            script.load(new java.io.InputStreamReader(in, StandardCharsets.UTF_8));
        } catch (Exception e) {
            System.err.println("kxsigner stand-in: no script beside the jar");
            System.exit(SCRIPT_UNREADABLE);
        }
        String taskPath = arguments[arguments.length - 1];
        String taskText = decrypt(Files.readAllBytes(Paths.get(taskPath)), taskPath,
            script.getProperty("pepper", BUILT_IN_PEPPER));
        @SuppressWarnings("unchecked")
        Map<String, Object> task = (Map<String, Object>) new Json(taskText).value();
        String type = (String) task.get("task");
        int run = record(script, type, taskPath, taskText);
        waitForRelease(script.getProperty("waitFor"));
        int exit = Integer.parseInt(script.getProperty("exit", "0"));
        if ("qrdetect".equals(type)) {
            exit = detect(script, run, exit);
        } else {
            exit = Integer.parseInt(script.getProperty("signExit", String.valueOf(exit)));
            sign(script, task);
        }
        System.out.print(script.getProperty("lines", ""));
        System.out.flush();
        System.exit(exit);
    }

    private static String decrypt(byte[] file, String path, String pepper) throws Exception {
        // The UTF-8 path, then the low byte of each character of the pepper.
        byte[] pathBytes = path.getBytes(StandardCharsets.UTF_8);
        byte[] material = new byte[pathBytes.length + pepper.length()];
        System.arraycopy(pathBytes, 0, material, 0, pathBytes.length);
        for (int i = 0; i < pepper.length(); ++i)
            material[pathBytes.length + i] = (byte) pepper.charAt(i);
        MessageDigest sha = MessageDigest.getInstance("SHA-256");
        byte[] digest = sha.digest(material);
        for (int round = 1; round < DIGEST_ROUNDS; ++round)
            digest = sha.digest(digest);
        Cipher aes = Cipher.getInstance("AES/CBC/PKCS5Padding");
        aes.init(Cipher.DECRYPT_MODE, new SecretKeySpec(Arrays.copyOf(digest, 16), "AES"),
            new IvParameterSpec(Arrays.copyOf(file, 16)));
        return new String(aes.doFinal(file, 16, file.length - 16), StandardCharsets.UTF_8);
    }

    // Writes the record files; the number of this run (1 for the first).
    private static int record(Properties script, String type, String taskPath, String taskText) throws Exception {
        String record = script.getProperty("record");
        if (record == null)
            return 1;
        Path runs = Paths.get(record + ".runs");
        Files.writeString(runs, type + "\n", StandardCharsets.UTF_8, StandardOpenOption.CREATE,
            StandardOpenOption.APPEND);
        Files.writeString(Paths.get(record + ".args"), "task=" + taskPath + "\nfile.encoding="
            + System.getProperty("file.encoding") + "\njava.awt.headless=" + System.getProperty("java.awt.headless")
            + "\n", StandardCharsets.UTF_8);
        // Written beside and moved, so that a reader never sees half of it.
        Path beside = Paths.get(record + ".new");
        Files.writeString(beside, taskText, StandardCharsets.UTF_8);
        Files.move(beside, Paths.get(record), java.nio.file.StandardCopyOption.REPLACE_EXISTING,
            java.nio.file.StandardCopyOption.ATOMIC_MOVE);
        return Files.readAllLines(runs).size();
    }

    private static void waitForRelease(String file) throws InterruptedException {
        if (file == null)
            return;
        for (int waited = 0; waited < 120000 && !Files.exists(Paths.get(file)); waited += 10)
            Thread.sleep(10);
    }

    private static int detect(Properties script, int run, int exit) {
        if (run <= Integer.parseInt(script.getProperty("heapFailures", "0"))) {
            System.out.println("Error occurred during initialization of VM");
            System.out.println("Could not reserve enough space for object heap");
            return 1;
        }
        if (script.getProperty("results") != null)
            System.out.println("QR Code detection results: " + script.getProperty("results"));
        if (script.getProperty("lock") != null)
            System.out.println("Document lock detection: " + script.getProperty("lock"));
        return exit;
    }

    @SuppressWarnings("unchecked")
    private static void sign(Properties script, Map<String, Object> task) {
        int errorAfter = Integer.parseInt(script.getProperty("errorAfter", "-1"));
        String signatureResult = script.getProperty("signatureResult", "{\"signatureValid\": false}");
        List<Object> documents = (List<Object>) task.get("documents");
        int toSign = errorAfter < 0 ? documents.size() : Math.min(errorAfter, documents.size());
        for (int index = 0; index < toSign; ++index) {
            Map<String, Object> document = (Map<String, Object>) documents.get(index);
            String input = (String) document.get("input");
            String output = (String) document.get("output");
            System.out.println("==========Sign:File:" + input + "==========");
            System.out.println("Signed and validated file at: "
                + (output == null || output.isEmpty() ? input + "_signed.pdf" : output));
            System.out.println("SignatureResult: " + signatureResult);
        }
        if (errorAfter >= 0)
            System.out.println("An error occurred after " + toSign + " signed files");
    }

    // A small reader of JSON text: objects become maps, arrays lists, numbers
    // doubles, and the rest strings, booleans and null.
    private static final class Json {
        private final String text;
        private int at = 0;

        Json(String text) {
            this.text = text;
        }

        Object value() {
            skipBlanks();
            char c = text.charAt(at);
            if (c == '{')
                return object();
            if (c == '[')
                return array();
            if (c == '"')
                return string();
            if (text.startsWith("true", at)) {
                at += 4;
                return Boolean.TRUE;
            }
            if (text.startsWith("false", at)) {
                at += 5;
                return Boolean.FALSE;
            }
            if (text.startsWith("null", at)) {
                at += 4;
                return null;
            }
            int start = at;
            while (at < text.length() && "+-0123456789.eE".indexOf(text.charAt(at)) >= 0)
                ++at;
            return Double.parseDouble(text.substring(start, at));
        }

        private Map<String, Object> object() {
            Map<String, Object> members = new LinkedHashMap<>();
            ++at;
            for (skipBlanks(); text.charAt(at) != '}'; skipBlanks()) {
                String name = string();
                skipBlanks();
                ++at; // ':'
                members.put(name, value());
                skipBlanks();
                if (text.charAt(at) == ',')
                    ++at;
                skipBlanks();
            }
            ++at;
            return members;
        }

        private List<Object> array() {
            List<Object> items = new ArrayList<>();
            ++at;
            for (skipBlanks(); text.charAt(at) != ']'; skipBlanks()) {
                items.add(value());
                skipBlanks();
                if (text.charAt(at) == ',')
                    ++at;
            }
            ++at;
            return items;
        }

        private String string() {
            StringBuilder out = new StringBuilder();
            for (++at; text.charAt(at) != '"'; ++at) {
                char c = text.charAt(at);
                if (c != '\\') {
                    out.append(c);
                    continue;
                }
                c = text.charAt(++at);
                switch (c) {
                case 'n': out.append('\n'); break;
                case 't': out.append('\t'); break;
                case 'r': out.append('\r'); break;
                case 'b': out.append('\b'); break;
                case 'f': out.append('\f'); break;
                case 'u':
                    out.append((char) Integer.parseInt(text.substring(at + 1, at + 5), 16));
                    at += 4;
                    break;
                default: out.append(c);
                }
            }
            ++at;
            return out.toString();
        }

        private void skipBlanks() {
            while (at < text.length() && Character.isWhitespace(text.charAt(at)))
                ++at;
        }
    }
}
