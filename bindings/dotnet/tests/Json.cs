using System;
using System.Collections.Generic;
using System.Globalization;
using System.Text;

namespace NxAccount.Tests
{
    /// <summary>
    /// A small JSON reader for what the kit returns: objects as dictionaries, arrays
    /// as lists, strings, numbers as double, true, false, null. The package itself
    /// reads no JSON, and the runtimes it serves share no JSON library.
    /// </summary>
    static class Json
    {
        public static object Parse(string text)
        {
            int at = 0;
            object value = Value(text, ref at);
            Space(text, ref at);
            if (at != text.Length) throw new FormatException("JSON: text after the value at " + at);
            return value;
        }

        public static Dictionary<string, object> Object(object value) => (Dictionary<string, object>)value;

        public static List<object> Array(object value) => (List<object>)value;

        static void Space(string s, ref int at)
        {
            while (at < s.Length && char.IsWhiteSpace(s[at])) ++at;
        }

        static void Expect(string s, ref int at, char c)
        {
            Space(s, ref at);
            if (at >= s.Length || s[at] != c) throw new FormatException("JSON: expected '" + c + "' at " + at);
            ++at;
        }

        static object Value(string s, ref int at)
        {
            Space(s, ref at);
            if (at >= s.Length) throw new FormatException("JSON: no value");
            switch (s[at])
            {
                case '{':
                {
                    var result = new Dictionary<string, object>();
                    ++at;
                    Space(s, ref at);
                    if (s[at] == '}')
                    {
                        ++at;
                        return result;
                    }
                    while (true)
                    {
                        Space(s, ref at);
                        string name = String(s, ref at);
                        Expect(s, ref at, ':');
                        result[name] = Value(s, ref at);
                        Space(s, ref at);
                        if (s[at++] == '}') return result;
                        if (s[at - 1] != ',') throw new FormatException("JSON: expected ',' at " + (at - 1));
                    }
                }
                case '[':
                {
                    var result = new List<object>();
                    ++at;
                    Space(s, ref at);
                    if (s[at] == ']')
                    {
                        ++at;
                        return result;
                    }
                    while (true)
                    {
                        result.Add(Value(s, ref at));
                        Space(s, ref at);
                        if (s[at++] == ']') return result;
                        if (s[at - 1] != ',') throw new FormatException("JSON: expected ',' at " + (at - 1));
                    }
                }
                case '"':
                    return String(s, ref at);
                default:
                    foreach (var literal in new[] { "true", "false", "null" })
                    {
                        if (string.CompareOrdinal(s, at, literal, 0, literal.Length) != 0) continue;
                        at += literal.Length;
                        return literal == "null" ? null : (object)(literal == "true");
                    }
                    int start = at;
                    while (at < s.Length && "+-0123456789.eE".IndexOf(s[at]) >= 0) ++at;
                    if (start == at) throw new FormatException("JSON: unexpected '" + s[at] + "' at " + at);
                    return double.Parse(s.Substring(start, at - start), CultureInfo.InvariantCulture);
            }
        }

        static string String(string s, ref int at)
        {
            if (s[at] != '"') throw new FormatException("JSON: expected a string at " + at);
            var result = new StringBuilder();
            for (++at; s[at] != '"'; ++at)
            {
                if (s[at] != '\\')
                {
                    result.Append(s[at]);
                    continue;
                }
                char escaped = s[++at];
                switch (escaped)
                {
                    case 'n': result.Append('\n'); break;
                    case 't': result.Append('\t'); break;
                    case 'r': result.Append('\r'); break;
                    case 'b': result.Append('\b'); break;
                    case 'f': result.Append('\f'); break;
                    case 'u':
                        result.Append((char)int.Parse(s.Substring(at + 1, 4), NumberStyles.HexNumber));
                        at += 4;
                        break;
                    default: result.Append(escaped); break;
                }
            }
            ++at;
            return result.ToString();
        }
    }
}
